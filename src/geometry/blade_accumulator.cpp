// Sums of blades built in place through an index by sort key, and the sort key text of a blade.
// The linear merge of two finished sums is SumOfBlades::AddSum.
#include "geometry/blade_accumulator.h"

#include <algorithm>

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

std::string SortKeyOf(const Blade& blade) {
    std::string key;
    for (const List::Item* it = blade.vectors.head; it; it = it->next) {
        if (it != blade.vectors.head)
            key += '^';
        key += static_cast<const Vector*>(it)->Name();
    }
    return key;
}

BladeAccumulator::~BladeAccumulator() {
    for (Blade* blade : blades_) delete blade;
}

bool BladeAccumulator::Add(std::unique_ptr<Blade> blade) {
    if (blade->coefficient.EqualsNumber(0.0))
        return true;
    if (!blade->Canonicalize())
        return false;
    // The first blade whose key is not smaller; a blade past the last one (a sum in key order) is
    // placed without a search.
    auto first = blades_.end();
    if (!blades_.empty() && blades_.back()->CompareTo(blade.get()) != Utilities::LessThan) {
        first = std::partition_point(blades_.begin(), blades_.end(), [&](const Blade* b) {
            return b->CompareTo(blade.get()) == Utilities::LessThan;
        });
    }
    RationalExpression sign;
    for (auto it = first; it != blades_.end() && (*it)->CompareTo(blade.get()) == Utilities::EqualTo; ++it) {
        Blade* f = *it;
        if (!f->IsLike(*blade, sign))
            continue;
        RationalExpression added;
        if (!added.AssignProduct(blade->coefficient, sign) || !f->coefficient.AssignSum(f->coefficient, added))
            return false;
        if (f->coefficient.EqualsNumber(0.0)) {
            delete f;
            blades_.erase(it);
        }
        return true;
    }
    // Before every blade of the same key, as an insertion before the first key not smaller.
    blades_.insert(first, blade.get());
    blade.release();
    return true;
}

bool BladeAccumulator::Take(SumOfBlades& src, bool subtract) {
    RationalExpression minusOne(-1.0);
    if (blades_.empty())
        blades_.reserve(16);
    bool ok = true;
    while (src.blades.head) {
        auto* b = static_cast<Blade*>(src.blades.head);
        src.blades.Remove(b, false);
        std::unique_ptr<Blade> owned(b);
        if (ok && subtract && !b->Scale(minusOne))
            ok = false;
        if (ok)
            ok = Add(std::move(owned));
    }
    return ok;
}

void BladeAccumulator::Finish(SumOfBlades& out) {
    out.AssignZero();
    for (Blade* blade : blades_) out.blades.InsertAfter(blade, out.blades.tail);
    blades_.clear();
    CHECK_CANONICAL(out);
}

}  // namespace GeometricAlgebra
