// Products of one blade by one blade with plain-number coefficients: the checks that they qualify, the
// merged vectors with the sign of their order, and the one blade of the result.
#include "geometry/one_blade_products.h"

#include <cmath>
#include <cstring>

#include "containers/work_budget.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// The most vectors a blade of the geometric product may have here (its metric is read pair by pair).
const int kMaxVectors = 8;

// The one blade of a multivector, or none.
const Blade* OnlyBlade(const SumOfBlades& m) {
    return m.blades.count == 1 ? static_cast<const Blade*>(m.blades.head) : nullptr;
}

// A finite number over 1, as the numeric products read coefficients.
bool PlainNumber(const RationalExpression& c, double& value) {
    if (!c.HasUnitDenominator() || c.numerator.terms.count > 1)
        return false;
    if (c.numerator.terms.count == 1 &&
        static_cast<const Expression::Term*>(c.numerator.terms.head)->variables.count != 0) {
        return false;
    }
    value = c.NumberValue();
    return std::isfinite(value);
}

// Canonical, its names non-empty, without "^" (a composite vector) and strictly ascending, and its
// coefficient a plain number.
bool Qualifies(const Blade& blade, double& coefficient) {
    if (!blade.canonical || !PlainNumber(blade.coefficient, coefficient))
        return false;
    const char* previous = nullptr;
    for (const List::Item* it = blade.vectors.head; it; it = it->next) {
        const char* name = static_cast<const Vector*>(it)->Name();
        if (*name == '\0' || std::strchr(name, '^') || (previous && std::strcmp(previous, name) >= 0))
            return false;
        previous = name;
    }
    return true;
}

// Every inner product of the blade's vectors finite, and the table they make symmetric.
bool FiniteSymmetricMetric(const Blade& blade) {
    if (blade.Grade() > kMaxVectors)
        return false;
    for (const List::Item* u = blade.vectors.head; u; u = u->next) {
        const auto& a = *static_cast<const Vector*>(u);
        for (const List::Item* w = blade.vectors.head; w; w = w->next) {
            const auto& b = *static_cast<const Vector*>(w);
            double ab = a.InnerProduct(b);
            if (!std::isfinite(ab) || (u != w && ab != b.InnerProduct(a)))
                return false;
        }
    }
    return true;
}

}  // namespace

bool AssignOneBladeProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y, bool outer) {
    const Blade* a = OnlyBlade(X);
    const Blade* b = OnlyBlade(Y);
    double ca = 0.0, cb = 0.0;
    if (!a || !b || &r == &X || &r == &Y || !Qualifies(*a, ca) || !Qualifies(*b, cb))
        return false;
    if (!outer && a->Grade() != 0 && b->Grade() != 0)
        return false;
    if (!outer && !FiniteSymmetricMetric(a->Grade() != 0 ? *a : *b))
        return false;
    // The vectors of the union in name order, and the exchanges that bring them there: each vector of
    // b passes the vectors of a whose names come after its own.
    Utilities::ScopeDelete<Blade> blade(new Blade);
    const List::Item* u = a->vectors.head;
    const List::Item* w = b->vectors.head;
    int aLeft = a->Grade();
    bool odd = false;
    while (u || w) {
        int order = !w ? -1 : !u ? 1
                                 : std::strcmp(static_cast<const Vector*>(u)->Name(),
                                               static_cast<const Vector*>(w)->Name());
        if (order == 0)
            return false;  // a shared vector: the outer product is 0
        const List::Item* next = order < 0 ? u : w;
        if (order < 0) {
            u = u->next;
            --aLeft;
        } else {
            w = w->next;
            odd = odd != (aLeft % 2 != 0);
        }
        blade.object->vectors.InsertAfter(next->Clone(), blade.object->vectors.tail);
    }
    const double product = ca * cb;
    const double value = odd ? -product : product;
    if (!std::isfinite(value) || value == 0.0)
        return false;
    // The general products charge each pair of blades; a refusal is theirs to report.
    if (!Utilities::WorkBudget::Charge())
        return false;
    blade.object->coefficient.numerator.AssignNumber(value);
    blade.object->canonical = true;
    r.AssignZero();
    r.blades.InsertAfter(blade.object, nullptr);
    blade.object = nullptr;
    CHECK_CANONICAL(r);
    return true;
}

}  // namespace GeometricAlgebra
