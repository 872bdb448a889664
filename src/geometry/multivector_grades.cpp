// The bar (of a blade in place, and of a multivector as a proper multivector again), key order, grade
// selection, removal and replacement, the coefficient of a basis blade and the square magnitude.
#include <cassert>

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

const Blade& BladeOf(const List::Item* it) {
    return *static_cast<const Blade*>(it);
}

// In canonical order equal names stand side by side, so one pass finds a repeated vector.
bool NamesAVectorTwice(const Blade& b) {
    for (const List::Item* it = b.vectors.head; it && it->next; it = it->next) {
        if (it->CompareTo(it->next) == Utilities::EqualTo)
            return true;
    }
    return false;
}

}  // namespace

bool Blade::Bar() {
    RationalExpression factor;
    for (List::Item* it = vectors.head; it;) {
        // The next vector is taken first: the current one is replaced below.
        List::Item* next = it->next;
        Utilities::ScopeDelete<Vector> partner(static_cast<Vector*>(it)->Bar(factor));
        if (!partner.object)
            return false;
        if (!coefficient.AssignProduct(coefficient, factor))
            return false;
        vectors.Remove(it, true);
        bool linked = next ? vectors.InsertBefore(partner.object, next)
                           : vectors.InsertAfter(partner.object, vectors.tail);
        if (!linked)
            return false;
        partner.object = nullptr;  // the blade holds it now
        it = next;
    }
    return true;
}

// Blade::Bar may leave a blade out of canonical order (e1 ^ e1b becomes e1b, e1) or, with a bar map
// that is not one-to-one, naming a vector twice. Each barred blade is therefore re-sorted with the sign
// of the reordering, dropped when it names a vector twice (its outer product is zero), and merged
// into the result by AddBlade, so like blades combine and the sort-key order holds.
bool SumOfBlades::AssignBar(const SumOfBlades& src) {
    if (&src == this)
        return false;
    AssignZero();
    Blade barred;
    for (const List::Item* it = src.blades.head; it; it = it->next) {
        if (!barred.Assign(BladeOf(it)) || !barred.Bar())
            return false;
        barred.canonical = false;
        if (!barred.Canonicalize())
            return false;
        if (NamesAVectorTwice(barred))
            continue;
        if (!AddBlade(barred))
            return false;
    }
    CHECK_CANONICAL(*this);
    return true;
}

// Like blades have equal keys, so strictly ascending keys leave none.
bool SumOfBlades::IsInStrictKeyOrder() const {
    for (const List::Item* it = blades.head; it; it = it->next) {
        if (!BladeOf(it).canonical)
            return false;
        if (it->next && it->CompareTo(it->next) != Utilities::LessThan)
            return false;
    }
    return true;
}

bool SumOfBlades::AssignGradePart(int grade, const SumOfBlades& X) {
    if (&X == this)
        return false;
    AssignZero();
    if (X.IsInStrictKeyOrder()) {
        // No two blades are like and the order is the result's: each blade of the grade is appended.
        for (const List::Item* it = X.blades.head; it; it = it->next) {
            const Blade& b = BladeOf(it);
            if (b.Grade() == grade && !b.coefficient.EqualsNumber(0.0))
                blades.InsertAfter(b.Clone(), blades.tail);
        }
        CHECK_CANONICAL(*this);
        return true;
    }
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (BladeOf(it).Grade() == grade && !AddBlade(BladeOf(it)))
            return false;
    }
    return true;
}

bool SumOfBlades::RemoveGrade(int grade) {
    for (List::Item* it = blades.head; it;) {
        List::Item* next = it->next;
        if (BladeOf(it).Grade() == grade)
            blades.Remove(it, true);
        it = next;
    }
    return true;
}

bool SumOfBlades::SetGradePart(int grade, SumOfBlades& part) {
    if (!part.RemoveZeroBlades())
        return false;
    for (const List::Item* it = part.blades.head; it; it = it->next) {
        if (BladeOf(it).Grade() != grade)
            return false;
    }
    // A homogeneous multivector set as its own grade part stays as it is.
    if (&part == this)
        return true;
    if (!RemoveGrade(grade))
        return false;
    return AddSum(part);
}

// The factor by which this blade occurs in X: 0 when X has no like blade, or only one whose coefficient
// is zero, whatever this blade's coefficient (the zero scalar names the scalar blade). A nonzero like
// blade over this blade's zero coefficient has no factor: refused rather than divided by 0.
bool Blade::GetCoefficientIn(const SumOfBlades& X, RationalExpression& c) const {
    c.AssignNumber(0.0);
    RationalExpression sign;
    for (const List::Item* it = X.blades.head; it; it = it->next) {
        if (BladeOf(it).IsLike(*this, sign)) {
            if (BladeOf(it).coefficient.IsZero())
                return true;
            if (coefficient.IsZero())
                return false;
            RationalExpression oriented;
            return oriented.AssignProduct(BladeOf(it).coefficient, sign) &&
                   c.AssignQuotient(oriented, coefficient);
        }
    }
    return true;
}

bool SumOfBlades::GetSquareMagnitude(RationalExpression& value) const {
    value.AssignNumber(0.0);
    RationalExpression square;
    for (const List::Item* it = blades.head; it; it = it->next) {
        if (!BladeOf(it).GetCoefficientSquare(square) || !value.AssignSum(value, square))
            return false;
    }
    return true;
}

}  // namespace GeometricAlgebra
