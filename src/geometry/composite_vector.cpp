// Composite vectors: names formatted from the two factors (cut at the field sizes), deep copies, and
// the induced inner product of 2-blades. The factors' own metric answers every dot.
#include "geometry/composite_vector.h"

#include <cstdio>
#include <cstring>

#include "containers/name_ranks.h"

namespace GeometricAlgebra {

namespace {

const char* NameOf(const Vector* v) {
    return v ? v->Name() : "";
}
const char* LatexNameOf(const Vector* v) {
    return v ? v->LatexName() : "";
}
double Dot(const Vector* a, const Vector* b) {
    return a && b ? a->InnerProduct(*b) : 0.0;
}

}  // namespace

CompositeVector::CompositeVector(Vector* f, Vector* s) : first(f), second(s) {
    // snprintf cuts a name that does not fit and always terminates it; the cut is remembered.
    int plain = std::snprintf(name, sizeof name, "%s_%s", NameOf(first), NameOf(second));
    int latex =
        std::snprintf(latexName, sizeof latexName, "[%s\\wedge %s]", LatexNameOf(first), LatexNameOf(second));
    namesCut = plain < 0 || plain >= kNameSize || latex < 0 || latex >= kLatexNameSize;
}

CompositeVector::~CompositeVector() {
    delete first;
    delete second;
}

Utilities::List::Item* CompositeVector::Clone() const {
    Utilities::ScopeDelete<Vector> a(first ? first->CloneVector() : nullptr);
    Utilities::ScopeDelete<Vector> b(second ? second->CloneVector() : nullptr);
    auto* copy = new CompositeVector(a.object, b.object);
    a.object = b.object = nullptr;  // the copy owns them now
    copy->nameId_ = nameId_;
    copy->nameIdKnown_ = nameIdKnown_ && std::strcmp(copy->name, name) == 0;
    return copy;
}

std::uint32_t CompositeVector::NameId() const {
    if (!nameIdKnown_) {
        nameId_ = Utilities::NameRanks::Intern(name);
        nameIdKnown_ = true;
    }
    return nameId_;
}

Vector* CompositeVector::Bar(ScalarAlgebra::RationalExpression&) const {
    return nullptr;
}

double CompositeVector::InnerProduct(const Vector& other) const {
    if (!other.IsComposite())
        return 0.0;
    const auto& b = static_cast<const CompositeVector&>(other);
    // (a1 ^ a2) . (b1 ^ b2) = (a1.b2)(a2.b1) - (a1.b1)(a2.b2), in this order of operations.
    double crossed = Dot(first, b.second) * Dot(second, b.first);
    double straight = Dot(first, b.first) * Dot(second, b.second);
    return crossed - straight;
}

}  // namespace GeometricAlgebra
