// The toolbox built on the public operations of multivectors: involutions, contractions, commutators,
// norms, projections, duals, meet and join, exp/log/sqrt, chop and substitution. No product internals.
#pragma once

#include "containers/list.h"
#include "geometry/sum_of_blades.h"
#include "scalar/rational_expression.h"

namespace GeometricAlgebra {

// What a toolbox operation reports; OK is success. The geometry says no words: callers word them.
enum class ToolboxOutcome {
    OK = 0,
    FAILED,                 // an operation underneath failed
    SINGULAR,               // a multivector that needed an inverse has none
    NEEDS_NUMBERS,          // a numeric method met a symbolic coefficient
    TRANSCENDENTAL_SYMBOL,  // the result needs cos, sin, cosh, sinh, exp or sqrt of a symbol
    NOT_A_VERSOR,           // log/sqrt of something that is no rotor or motor of the kinds handled
    NO_UNIQUE_LOGARITHM,    // a rotation by a full turn: every plane is as good as another
    NEGATIVE_SCALAR,        // log or sqrt of a scalar that is not positive
    NOT_IN_BASIS,           // a blade names a vector that the basis of the dual does not hold
    NO_BASIS,               // the dual was asked for without basis vectors
    ZERO_NORM,              // normalize of a multivector whose norm is 0
    NOT_HOMOGENEOUS,        // join of something that is not a blade of one grade
    NOT_FINITE,             // a numeric result past the range of a double
    OUTCOME_COUNT
};

// The largest size of a coefficient of x (0 for no blade); false when a coefficient is symbolic.
bool LargestCoefficient(const SumOfBlades& x, double& largest);

// ---- involutions and parts ----
// Grade involution: the grade-k part times (-1)^k.
bool AssignInvolute(SumOfBlades& r, const SumOfBlades& x);
// Clifford conjugate: the grade-k part times (-1)^(k(k+1)/2), the reverse of the involution.
bool AssignConjugate(SumOfBlades& r, const SumOfBlades& x);
bool AssignEvenPart(SumOfBlades& r, const SumOfBlades& x);
bool AssignOddPart(SumOfBlades& r, const SumOfBlades& x);
// True when x has a blade of grade k with a coefficient that is not zero.
bool HasGrade(const SumOfBlades& x, int k);
// The largest grade among the blades of x (0 for zero).
int TopGrade(const SumOfBlades& x);

// ---- products built from the geometric product ----
// Left contraction: the sum over grade parts of <A_r B_s>_(s-r), s >= r.
bool AssignLeftContraction(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
// Right contraction: the sum over grade parts of <A_r B_s>_(r-s), r >= s.
bool AssignRightContraction(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
// Scalar product <a b>_0.
bool AssignScalarProduct(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
// (ab - ba)/2 and (ab + ba)/2.
bool AssignCommutator(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
bool AssignAntiCommutator(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);

// ---- norm and versor actions ----
// sqrt(abs(<x x~>_0)) as a scalar; NEEDS_NUMBERS when that scalar is symbolic.
ToolboxOutcome AssignNorm(SumOfBlades& r, const SumOfBlades& x);
ToolboxOutcome AssignNormalized(SumOfBlades& r, const SumOfBlades& x);
// v x v^-1.
ToolboxOutcome AssignSandwich(SumOfBlades& r, const SumOfBlades& v, const SumOfBlades& x);
// (a contracted onto b) b^-1, and a minus it.
ToolboxOutcome AssignProjection(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
ToolboxOutcome AssignRejection(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b);
// -n x n^-1.
ToolboxOutcome AssignReflection(SumOfBlades& r, const SumOfBlades& x, const SumOfBlades& n);

// ---- duals, meet and join over a basis (the vectors in the order that defines the pseudoscalar) ----
// x times the inverse of the unit pseudoscalar; when the pseudoscalar squares to 0, the right
// complement: each basis blade e_S goes to s e_T with e_S ^ e_T = s I. Undual undoes it exactly.
ToolboxOutcome AssignDual(SumOfBlades& r, const SumOfBlades& x, const Utilities::List& basis);
ToolboxOutcome AssignUndual(SumOfBlades& r, const SumOfBlades& x, const Utilities::List& basis);
// The regressive product undual(dual(a) ^ dual(b)).
ToolboxOutcome AssignMeet(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b,
                          const Utilities::List& basis);
// The join of two blades: a ^ b when that is not zero, otherwise a extended by the factors of b that
// a does not hold (numeric coefficients needed then); the scale is not normalised.
ToolboxOutcome AssignJoin(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b,
                          const Utilities::List& basis);

// ---- exponential, logarithm and square root ----
// Closed forms when the non-scalar part y squares to a scalar (symbolic coefficients kept when that
// scalar is 0) or to s + q with q*q zero (symbols kept in q) or a number; otherwise a scaled Taylor
// series squared back, which needs numeric coefficients.
ToolboxOutcome AssignExp(SumOfBlades& r, const SumOfBlades& x);
// The bivector L with exp(L) = x for a rotor or motor x (scalar, bivector and nilpotent 4-vector parts,
// x x~ = 1), as in Euclidean and conformal 3D; the log of a positive scalar.
ToolboxOutcome AssignLog(SumOfBlades& r, const SumOfBlades& x);
// exp(log(x) / 2); the square root of a non-negative scalar.
ToolboxOutcome AssignSqrt(SumOfBlades& r, const SumOfBlades& x);

// ---- coefficient calculus ----
// x without the blades whose coefficient is a number of size below eps (symbolic ones stay).
bool AssignChopped(SumOfBlades& r, const SumOfBlades& x, double eps);

// Values for the symbols of a substitution; none keeps the symbol.
class SymbolValues {
  public:
    virtual ~SymbolValues() = default;
    virtual const ScalarAlgebra::RationalExpression* ValueOf(const char* name) const = 0;
};
// x with every symbol that values knows replaced by its value; false when a denominator becomes 0.
bool AssignSubstitution(SumOfBlades& r, const SumOfBlades& x, const SymbolValues& values);
bool SubstituteScalar(ScalarAlgebra::RationalExpression& r, const ScalarAlgebra::RationalExpression& x,
                      const SymbolValues& values);

}  // namespace GeometricAlgebra
