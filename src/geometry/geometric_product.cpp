// The geometric product and the reverse (numeric coefficients on the bit-set blades of blade_table.h,
// polynomial ones on its tables in symbolic_product.h, any others through sums of pseudo-versors), and
// the rewriting of pseudo-versors back into blades.
#include <cassert>

#include "geometry/blade_table.h"
#include "geometry/pseudo_versor.h"
#include "geometry/sum_of_blades.h"
#include "geometry/symbolic_product.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

bool SumOfBlades::AssignPseudoVersor(const PseudoVersor& versor) {
    AssignZero();
    if (versor.vectors.count <= 1) {
        Utilities::ScopeDelete<Blade> single(new Blade);
        bool ok = versor.vectors.count == 0
                      ? single.object->AssignScalar(versor.coefficient)
                      : single.object->AssignVector(*static_cast<const Vector*>(versor.vectors.head),
                                                    versor.coefficient);
        if (!blades.InsertAfter(single.object, nullptr))
            return false;
        single.object = nullptr;
        return ok;
    }
    // W: the product without its first vector p, carrying the coefficient.
    PseudoVersor rest;
    if (!rest.Assign(versor))
        return false;
    List::Item* first = rest.vectors.head;
    rest.vectors.Remove(first, false);
    Utilities::ScopeDelete<Vector> p(static_cast<Vector*>(first));
    // p R = p . R + p ^ (R - <R>0); the scalar part s of R gives s p in the inner product.
    SumOfBlades remaining, inner, outer;
    if (!remaining.AssignPseudoVersor(rest) || !inner.AssignInnerProduct(*p.object, remaining))
        return false;
    if (!remaining.RemoveGrade(0) || !AddSum(inner))
        return false;
    if (!outer.AssignOuterProduct(*p.object, remaining) || !AddSum(outer))
        return false;
    CHECK_CANONICAL(*this);
    return true;
}

bool SumOfBlades::AssignSumOfPseudoVersors(const SumOfPseudoVersors& S) {
    AssignZero();
    SumOfBlades part;
    for (const List::Item* it = S.versors.head; it; it = it->next) {
        if (!part.AssignPseudoVersor(*static_cast<const PseudoVersor*>(it)) || !AddSum(part))
            return false;
    }
    CHECK_CANONICAL(*this);
    return true;
}

namespace {

// X Y through pseudo-versors: the general path, for any coefficients.
bool AssignGeometricProductByRewriting(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    r.AssignZero();
    SumOfPseudoVersors px, py, product;
    if (!px.AssignSumOfBlades(X) || !py.AssignSumOfBlades(Y))
        return false;
    if (!product.AssignGeometricProduct(px, py))
        return false;
    return r.AssignSumOfPseudoVersors(product);
}

}  // namespace

bool SumOfBlades::AssignGeometricProduct(const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == this || &Y == this)
        return false;
    if (AssignNumericGeometricProduct(*this, X, Y) || AssignTableGeometricProduct(*this, X, Y))
        return true;
    return AssignGeometricProductByRewriting(*this, X, Y);
}

bool SumOfBlades::Reverse() {
    if (ReverseNumerically(*this) || ReverseOnTable(*this))
        return true;
    SumOfPseudoVersors versors;
    if (!versors.AssignSumOfBlades(*this) || !versors.Reverse())
        return false;
    return AssignSumOfPseudoVersors(versors);
}

}  // namespace GeometricAlgebra
