// Involutions, contractions, commutators, norm, versor actions, duals, meet, join, chop and substitution
// through the products of SumOfBlades (numeric contractions on bit sets). Exp, log and sqrt are next door.
#include "geometry/multivector_toolbox.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "containers/work_budget.h"
#include "geometry/blade_table.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

const Blade& BladeAt(const List::Item* it) {
    return *static_cast<const Blade*>(it);
}

// Every blade of x scaled by sign(k) for its grade k, into a fresh result. Blades in strict key order
// are appended as they come (AddBlade would find no like blade and put each last).
template <typename SignOfGrade>
bool AssignGradeScaled(SumOfBlades& r, const SumOfBlades& x, SignOfGrade sign) {
    SumOfBlades out;
    const bool inOrder = x.IsInStrictKeyOrder();
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        const Blade& b = BladeAt(it);
        double s = sign(b.Grade());
        if (s == 0.0)
            continue;
        Utilities::ScopeDelete<Blade> copy(new Blade);
        if (!copy.object->Assign(b) || (s != 1.0 && !copy.object->Scale(RationalExpression(s))))
            return false;
        if (!inOrder) {
            if (!out.AddBlade(*copy.object))
                return false;
        } else if (!copy.object->coefficient.EqualsNumber(0.0)) {
            out.blades.InsertAfter(copy.object, out.blades.tail);
            copy.object = nullptr;
        }
    }
    r.TakeBlades(out);
    return true;
}

// The sum over grade parts a_i of A and b_j of B of <a_i b_j>_target(i, j), for pairs where the
// target grade is not negative.
template <typename Target>
bool AssignGradedProduct(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b, Target target) {
    SumOfBlades out, partA, partB, product, selected;
    int topA = TopGrade(a), topB = TopGrade(b);
    for (int i = 0; i <= topA; ++i) {
        if (!HasGrade(a, i))
            continue;
        if (!partA.AssignGradePart(i, a))
            return false;
        for (int j = 0; j <= topB; ++j) {
            int k = target(i, j);
            if (k < 0 || !HasGrade(b, j))
                continue;
            if (!partB.AssignGradePart(j, b) || !product.AssignGeometricProduct(partA, partB) ||
                !selected.AssignGradePart(k, product) || !out.AddSum(selected)) {
                return false;
            }
        }
    }
    r.TakeBlades(out);
    return true;
}

// The graded product on doubles into r, which may be an operand; false when it does not qualify.
bool NumericGradedProduct(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b, GradedProduct kind) {
    SumOfBlades out;
    if (!AssignNumericGradedProduct(out, a, b, kind))
        return false;
    r.TakeBlades(out);
    return true;
}

// True when every blade of x with a nonzero coefficient has the same grade (-1 for zero).
bool IsHomogeneousPart(const SumOfBlades& x, int& grade) {
    grade = -1;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        const Blade& b = BladeAt(it);
        if (b.coefficient.IsZero())
            continue;
        if (grade >= 0 && b.Grade() != grade)
            return false;
        grade = b.Grade();
    }
    return true;
}

bool IsZeroSum(const SumOfBlades& x) {
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (!BladeAt(it).coefficient.IsZero())
            return false;
    }
    return true;
}

// x~ and the scalar x x~ when that product is a scalar other than 0: exactly for symbolic coefficients,
// and up to rounding noise of the other grades (below 1e-12 of the scalar) for numeric ones. Blades and
// versors are of this kind, in every metric.
bool VersorParts(SumOfBlades& reversed, RationalExpression& scalar, const SumOfBlades& x) {
    SumOfBlades norm;
    if (!reversed.Assign(x) || !reversed.Reverse() || !norm.AssignGeometricProduct(x, reversed))
        return false;
    scalar = RationalExpression(0.0);
    double largestRest = 0.0, v = 0.0;
    for (const List::Item* it = norm.blades.head; it; it = it->next) {
        const Blade& b = BladeAt(it);
        if (b.Grade() == 0) {
            scalar = b.coefficient;
        } else if (!b.coefficient.IsZero()) {
            if (!b.coefficient.GetNumber(v))
                return false;
            largestRest = std::fmax(largestRest, std::fabs(v));
        }
    }
    if (scalar.IsZero())
        return false;
    double s = 0.0;
    return scalar.GetNumber(s) ? largestRest <= 1e-12 * std::fabs(s) : largestRest == 0.0;
}

// x with every coefficient divided by d: one rounding per coefficient, where a product with 1/d
// rounds twice (so (v x v~) / (v v~) gives x back exactly wherever the products are exact).
bool DivideCoefficients(SumOfBlades& x, const RationalExpression& d) {
    SumOfBlades out;
    Blade copy;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (!copy.Assign(BladeAt(it)) || !copy.coefficient.AssignQuotient(BladeAt(it).coefficient, d) ||
            !out.AddBlade(copy)) {
            return false;
        }
    }
    x.TakeBlades(out);
    return true;
}

// left v^-1: for a versor (left v~) / (v v~), divided last; otherwise through the inverse.
ToolboxOutcome TimesInverse(SumOfBlades& r, const SumOfBlades& left, const SumOfBlades& v) {
    SumOfBlades reversed, out;
    RationalExpression scalar;
    if (VersorParts(reversed, scalar, v)) {
        if (!out.AssignGeometricProduct(left, reversed) || !DivideCoefficients(out, scalar))
            return ToolboxOutcome::FAILED;
        r.TakeBlades(out);
        return ToolboxOutcome::OK;
    }
    SumOfBlades::InverseResult result = SumOfBlades::INVERSE_FOUND;
    SumOfBlades inverse;
    bool computed = inverse.AssignGeometricInverse(v, SumOfBlades::RIGHT_INVERSE, result);
    if (result == SumOfBlades::SINGULAR)
        return ToolboxOutcome::SINGULAR;
    if (!computed || !out.AssignGeometricProduct(left, inverse))
        return ToolboxOutcome::FAILED;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

}  // namespace

bool HasGrade(const SumOfBlades& x, int k) {
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (BladeAt(it).Grade() == k && !BladeAt(it).coefficient.IsZero())
            return true;
    }
    return false;
}

int TopGrade(const SumOfBlades& x) {
    int top = 0;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (BladeAt(it).Grade() > top)
            top = BladeAt(it).Grade();
    }
    return top;
}

bool AssignInvolute(SumOfBlades& r, const SumOfBlades& x) {
    return AssignGradeScaled(r, x, [](int k) { return k % 2 == 0 ? 1.0 : -1.0; });
}

bool AssignConjugate(SumOfBlades& r, const SumOfBlades& x) {
    // k(k+1)/2 is even for k = 0, 3, 4, 7, ...: the signs run + - - + + - - +.
    return AssignGradeScaled(r, x, [](int k) { return (k % 4 == 0 || k % 4 == 3) ? 1.0 : -1.0; });
}

bool AssignEvenPart(SumOfBlades& r, const SumOfBlades& x) {
    return AssignGradeScaled(r, x, [](int k) { return k % 2 == 0 ? 1.0 : 0.0; });
}

bool AssignOddPart(SumOfBlades& r, const SumOfBlades& x) {
    return AssignGradeScaled(r, x, [](int k) { return k % 2 == 1 ? 1.0 : 0.0; });
}

bool AssignLeftContraction(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    if (NumericGradedProduct(r, a, b, GradedProduct::LEFT_CONTRACTION))
        return true;
    return AssignGradedProduct(r, a, b, [](int i, int j) { return j - i; });
}

bool AssignRightContraction(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    if (NumericGradedProduct(r, a, b, GradedProduct::RIGHT_CONTRACTION))
        return true;
    return AssignGradedProduct(r, a, b, [](int i, int j) { return i - j; });
}

bool AssignScalarProduct(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    if (NumericGradedProduct(r, a, b, GradedProduct::SCALAR_PRODUCT))
        return true;
    SumOfBlades product, out;
    if (!product.AssignGeometricProduct(a, b) || !out.AssignGradePart(0, product))
        return false;
    r.TakeBlades(out);
    return true;
}

namespace {

bool AssignHalfCombination(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b, double sign) {
    SumOfBlades ab, ba;
    if (!ab.AssignGeometricProduct(a, b) || !ba.AssignGeometricProduct(b, a) ||
        !ba.Scale(RationalExpression(sign)) || !ab.AddSum(ba) || !ab.Scale(RationalExpression(0.5))) {
        return false;
    }
    r.TakeBlades(ab);
    return true;
}

}  // namespace

bool AssignCommutator(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    return AssignHalfCombination(r, a, b, -1.0);
}

bool AssignAntiCommutator(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    return AssignHalfCombination(r, a, b, 1.0);
}

namespace {

// A copy of x over 2^k, k the binary exponent of its largest coefficient: the largest is then from 0.5
// to 1, so that no square on the way to the norm underflows or overflows, and dividing by a power of
// two changes no digit. Zero and a multivector with a symbolic coefficient are copied as they are.
bool ScaledCopy(SumOfBlades& scaled, const SumOfBlades& x, int& k) {
    k = 0;
    if (!scaled.Assign(x))
        return false;
    double largest = 0.0;
    if (!LargestCoefficient(x, largest) || largest == 0.0 || !std::isfinite(largest))
        return true;
    std::frexp(largest, &k);
    double v = 0.0;
    for (List::Item* it = scaled.blades.head; it; it = it->next) {
        auto& b = static_cast<Blade&>(*it);
        b.coefficient.GetNumber(v);
        b.coefficient = RationalExpression(std::ldexp(v, -k));
    }
    return true;
}

// sqrt(abs(<x x~>_0)) as a number.
ToolboxOutcome NormOf(const SumOfBlades& x, double& norm) {
    SumOfBlades reversed, square;
    if (!reversed.Assign(x) || !reversed.Reverse() || !AssignScalarProduct(square, x, reversed))
        return ToolboxOutcome::FAILED;
    square.RemoveZeroBlades();
    double value = 0.0;
    if (square.blades.count == 1 && !BladeAt(square.blades.head).coefficient.GetNumber(value))
        return ToolboxOutcome::NEEDS_NUMBERS;
    norm = std::sqrt(std::fabs(value));
    return std::isfinite(norm) ? ToolboxOutcome::OK : ToolboxOutcome::NOT_FINITE;
}

// The norm of x / 2^k, with scaled = x / 2^k as ScaledCopy makes it.
ToolboxOutcome ScaledNorm(SumOfBlades& scaled, const SumOfBlades& x, int& k, double& norm) {
    if (!ScaledCopy(scaled, x, k))
        return ToolboxOutcome::FAILED;
    return NormOf(scaled, norm);
}

}  // namespace

ToolboxOutcome AssignNorm(SumOfBlades& r, const SumOfBlades& x) {
    SumOfBlades scaled;
    int k = 0;
    double norm = 0.0;
    ToolboxOutcome outcome = ScaledNorm(scaled, x, k, norm);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    norm = std::ldexp(norm, k);
    if (!std::isfinite(norm))
        return ToolboxOutcome::NOT_FINITE;
    return r.AssignNumber(norm) ? ToolboxOutcome::OK : ToolboxOutcome::FAILED;
}

ToolboxOutcome AssignNormalized(SumOfBlades& r, const SumOfBlades& x) {
    // x / |x| = (x / 2^k) / |x / 2^k|: a norm past the range of a double still normalizes.
    SumOfBlades scaled;
    int k = 0;
    double norm = 0.0;
    ToolboxOutcome outcome = ScaledNorm(scaled, x, k, norm);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (norm == 0.0)
        return ToolboxOutcome::ZERO_NORM;
    if (!std::isfinite(1.0 / norm))
        return ToolboxOutcome::NOT_FINITE;
    if (!scaled.Scale(RationalExpression(1.0 / norm)))
        return ToolboxOutcome::FAILED;
    r.TakeBlades(scaled);
    return ToolboxOutcome::OK;
}

ToolboxOutcome AssignSandwich(SumOfBlades& r, const SumOfBlades& v, const SumOfBlades& x) {
    SumOfBlades left;
    if (!left.AssignGeometricProduct(v, x))
        return ToolboxOutcome::FAILED;
    return TimesInverse(r, left, v);
}

ToolboxOutcome AssignProjection(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades contraction, product;
    if (!AssignLeftContraction(contraction, a, b))
        return ToolboxOutcome::FAILED;
    ToolboxOutcome outcome = TimesInverse(product, contraction, b);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    // A k-blade projected onto a blade is a k-blade: other grades are only rounding noise of b^-1.
    int gradeA = 0, gradeB = 0;
    if (IsHomogeneousPart(a, gradeA) && IsHomogeneousPart(b, gradeB) && gradeA >= 0) {
        SumOfBlades part;
        if (!part.AssignGradePart(gradeA, product))
            return ToolboxOutcome::FAILED;
        product.TakeBlades(part);
    }
    r.TakeBlades(product);
    return ToolboxOutcome::OK;
}

ToolboxOutcome AssignRejection(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades projection, out;
    ToolboxOutcome outcome = AssignProjection(projection, a, b);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!out.AssignDifference(a, projection))
        return ToolboxOutcome::FAILED;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

ToolboxOutcome AssignReflection(SumOfBlades& r, const SumOfBlades& x, const SumOfBlades& n) {
    SumOfBlades out;
    ToolboxOutcome outcome = AssignSandwich(out, n, x);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!out.Scale(RationalExpression(-1.0)))
        return ToolboxOutcome::FAILED;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

// ---- duals ----

namespace {

// A list that deletes what it still holds when it goes, also when an exception unwinds.
struct OwnedList {
    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() { items.RemoveAll(true); }
    List items;
};

// The pseudoscalar e_1 ^ ... ^ e_n of the basis in its order (canonical, with the sign of sorting).
bool AssignPseudoscalar(Blade& pseudoscalar, const List& basis) {
    OwnedList vectors;
    for (const List::Item* it = basis.head; it; it = it->next)
        vectors.items.InsertAfter(it->Clone(), vectors.items.tail);
    return pseudoscalar.AssignVectors(vectors.items, RationalExpression(1.0));
}

bool InBlade(const Blade& b, const Vector& v) {
    for (const List::Item* it = b.vectors.head; it; it = it->next) {
        if (std::strcmp(static_cast<const Vector*>(it)->Name(), v.Name()) == 0)
            return true;
    }
    return false;
}

bool InBasis(const List& basis, const Vector& v) {
    for (const List::Item* it = basis.head; it; it = it->next) {
        if (std::strcmp(static_cast<const Vector*>(it)->Name(), v.Name()) == 0)
            return true;
    }
    return false;
}

// The complement of blade b (vectors of the basis it lacks) with coefficient c * s, where the outer
// product of the blade's vectors and the complement's, in that order (right) or the other (left),
// is s times the pseudoscalar.
ToolboxOutcome AssignComplement(Blade& out, const Blade& b, const List& basis, const Blade& pseudoscalar,
                                bool right) {
    for (const List::Item* it = b.vectors.head; it; it = it->next) {
        if (!InBasis(basis, *static_cast<const Vector*>(it)))
            return ToolboxOutcome::NOT_IN_BASIS;
    }
    OwnedList complement, both;
    for (const List::Item* it = basis.head; it; it = it->next) {
        if (!InBlade(b, *static_cast<const Vector*>(it)))
            complement.items.InsertAfter(it->Clone(), complement.items.tail);
    }
    // The blade's vectors stand in canonical order, so its coefficient carries no extra sign.
    auto append = [&both](const List& from) {
        for (const List::Item* it = from.head; it; it = it->next)
            both.items.InsertAfter(it->Clone(), both.items.tail);
    };
    if (right) {
        append(b.vectors);
        append(complement.items);
    } else {
        append(complement.items);
        append(b.vectors);
    }
    Blade joined;
    if (!joined.AssignVectors(both.items, RationalExpression(1.0)))
        return ToolboxOutcome::FAILED;
    // joined and the pseudoscalar hold the same vectors in canonical order: their coefficients are the
    // signs (+1 or -1) of the two orders.
    RationalExpression sign = joined.coefficient * pseudoscalar.coefficient;
    if (!out.AssignVectors(complement.items, b.coefficient * sign))
        return ToolboxOutcome::FAILED;
    return ToolboxOutcome::OK;
}

ToolboxOutcome AssignComplementOf(SumOfBlades& r, const SumOfBlades& x, const List& basis, bool right) {
    Blade pseudoscalar;
    if (!AssignPseudoscalar(pseudoscalar, basis))
        return ToolboxOutcome::FAILED;
    SumOfBlades out;
    Blade image;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (BladeAt(it).coefficient.IsZero())
            continue;
        ToolboxOutcome outcome = AssignComplement(image, BladeAt(it), basis, pseudoscalar, right);
        if (outcome != ToolboxOutcome::OK)
            return outcome;
        if (!out.AddBlade(image))
            return ToolboxOutcome::FAILED;
    }
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

// I and I*I; degenerate tells that I*I is zero.
ToolboxOutcome PseudoscalarOf(SumOfBlades& I, double& square, bool& degenerate, const List& basis) {
    if (basis.count == 0)
        return ToolboxOutcome::NO_BASIS;
    Blade pseudoscalar;
    SumOfBlades product;
    if (!AssignPseudoscalar(pseudoscalar, basis))
        return ToolboxOutcome::FAILED;
    I.AssignZero();
    if (!I.AddBlade(pseudoscalar) || !product.AssignGeometricProduct(I, I))
        return ToolboxOutcome::FAILED;
    product.RemoveZeroBlades();
    degenerate = product.blades.count == 0;
    square = 0.0;
    // The metric is numeric, so I*I is a number (a scalar, up to rounding noise of other grades).
    SumOfBlades scalar;
    if (!scalar.AssignGradePart(0, product) || !scalar.GetNumber(square))
        return ToolboxOutcome::FAILED;
    if (square == 0.0)
        degenerate = true;
    return ToolboxOutcome::OK;
}

// The dual (x I / (I*I)) or the undual (x I); with divide false the dual leaves out its division by I*I,
// for the meet to divide once at the end.
ToolboxOutcome AssignDualOrUndual(SumOfBlades& r, const SumOfBlades& x, const List& basis, bool dual,
                                  bool divide = true) {
    SumOfBlades I;
    double square = 0.0;
    bool degenerate = false;
    ToolboxOutcome outcome = PseudoscalarOf(I, square, degenerate, basis);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (degenerate)
        return AssignComplementOf(r, x, basis, dual);
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        for (const List::Item* v = BladeAt(it).vectors.head; v; v = v->next) {
            if (!InBasis(basis, *static_cast<const Vector*>(v)))
                return ToolboxOutcome::NOT_IN_BASIS;
        }
    }
    // I^-1 = I / (I*I); dual multiplies by I and divides by I*I, undual multiplies by I. Blade by blade:
    // in an orthonormal or null basis each basis blade goes to one basis blade, so nothing is summed and
    // undual(dual(x)) is x exactly; a product of the whole sum could round where images of different
    // blades meet. The division comes last, once per coefficient.
    SumOfBlades out, unit, image;
    Blade b;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (BladeAt(it).coefficient.IsZero())
            continue;
        if (!b.Assign(BladeAt(it)) || !b.coefficient.AssignNumber(1.0))
            return ToolboxOutcome::FAILED;
        unit.AssignZero();
        if (!unit.AddBlade(b) || !image.AssignGeometricProduct(unit, I) ||
            !image.Scale(BladeAt(it).coefficient) || !out.AddSum(image)) {
            return ToolboxOutcome::FAILED;
        }
    }
    if (dual && divide && !DivideCoefficients(out, RationalExpression(square)))
        return ToolboxOutcome::FAILED;
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

}  // namespace

ToolboxOutcome AssignDual(SumOfBlades& r, const SumOfBlades& x, const List& basis) {
    return AssignDualOrUndual(r, x, basis, true);
}

ToolboxOutcome AssignUndual(SumOfBlades& r, const SumOfBlades& x, const List& basis) {
    return AssignDualOrUndual(r, x, basis, false);
}

ToolboxOutcome AssignMeet(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b, const List& basis) {
    SumOfBlades I, da, db, wedge, out;
    double square = 0.0;
    bool degenerate = false;
    ToolboxOutcome outcome = PseudoscalarOf(I, square, degenerate, basis);
    // ((a I / s) ^ (b I / s)) I is ((a I) ^ (b I)) I / s^2: divided at the end, a meet whose products
    // are exact (a metric of binary fractions) comes out exact, also where s = I*I is not a power of 2.
    if (outcome == ToolboxOutcome::OK)
        outcome = AssignDualOrUndual(da, a, basis, true, false);
    if (outcome == ToolboxOutcome::OK)
        outcome = AssignDualOrUndual(db, b, basis, true, false);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!wedge.AssignOuterProduct(da, db))
        return ToolboxOutcome::FAILED;
    outcome = AssignUndual(out, wedge, basis);
    if (outcome != ToolboxOutcome::OK)
        return outcome;
    if (!degenerate && (!DivideCoefficients(out, RationalExpression(square)) ||
                        !DivideCoefficients(out, RationalExpression(square)))) {
        return ToolboxOutcome::FAILED;
    }
    r.TakeBlades(out);
    return ToolboxOutcome::OK;
}

// ---- join ----

bool LargestCoefficient(const SumOfBlades& x, double& largest) {
    largest = 0.0;
    double v = 0.0;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (!BladeAt(it).coefficient.GetNumber(v))
            return false;
        largest = std::fmax(largest, std::fabs(v));
    }
    return true;
}

namespace {

// The coefficient of basis blade `key` (a blade of coefficient 1) in x, as a number.
double NumericCoefficient(const SumOfBlades& x, const Blade& key) {
    RationalExpression sign;
    Blade* like = x.FindLikeBlade(key, sign);
    if (!like)
        return 0.0;
    return like->coefficient.NumberValue() * sign.NumberValue();
}

constexpr int kMaxJoinBasis = 32;

}  // namespace

ToolboxOutcome AssignJoin(SumOfBlades& r, const SumOfBlades& a, const SumOfBlades& b, const List& basis) {
    int gradeA = 0, gradeB = 0;
    if (!IsHomogeneousPart(a, gradeA) || !IsHomogeneousPart(b, gradeB))
        return ToolboxOutcome::NOT_HOMOGENEOUS;
    if (gradeA < 0 || gradeB < 0) {  // a zero factor: the join is zero
        r.AssignZero();
        return ToolboxOutcome::OK;
    }
    SumOfBlades wedge;
    if (!wedge.AssignOuterProduct(a, b))
        return ToolboxOutcome::FAILED;
    wedge.RemoveZeroBlades();
    double largestA = 0.0, largestB = 0.0;
    if (!IsZeroSum(wedge)) {
        r.TakeBlades(wedge);
        return ToolboxOutcome::OK;
    }
    if (!LargestCoefficient(a, largestA) || !LargestCoefficient(b, largestB))
        return ToolboxOutcome::NEEDS_NUMBERS;
    if (basis.count == 0)
        return ToolboxOutcome::NO_BASIS;
    if (basis.count > kMaxJoinBasis)
        return ToolboxOutcome::FAILED;
    // The vectors v with v ^ b = 0 span b. Each basis vector gives a column of coefficients of e_i ^ b;
    // their null space, found by elimination, gives the factors of b.
    int n = basis.count;
    SumOfBlades columns[kMaxJoinBasis];
    SumOfBlades keys;  // every basis blade that occurs in some e_i ^ b, with coefficient 1
    int i = 0;
    for (const List::Item* it = basis.head; it; it = it->next, ++i) {
        SumOfBlades e;
        if (!e.AssignVector(*static_cast<const Vector*>(it)) || !columns[i].AssignOuterProduct(e, b))
            return ToolboxOutcome::FAILED;
        for (const List::Item* k = columns[i].blades.head; k; k = k->next) {
            Blade key;
            if (!key.Assign(BladeAt(k)) || !key.coefficient.AssignNumber(1.0))
                return ToolboxOutcome::FAILED;
            RationalExpression sign;
            if (!keys.FindLikeBlade(key, sign) && !keys.AddBlade(key))
                return ToolboxOutcome::FAILED;
        }
    }
    int rows = keys.blades.count;
    // A row per key blade, a column per basis vector; rows * n numbers.
    std::vector<double> matrix(static_cast<size_t>(rows > 0 ? rows : 1) * n);
    int row = 0;
    for (const List::Item* k = keys.blades.head; k; k = k->next, ++row) {
        for (int c = 0; c < n; ++c) matrix[row * n + c] = NumericCoefficient(columns[c], BladeAt(k));
    }
    // Reduced row echelon form with partial pivoting; free columns give the null space.
    double tolerance = 1e-10 * (largestB > 0 ? largestB : 1.0);
    int pivotColumn[kMaxJoinBasis];
    bool isPivot[kMaxJoinBasis] = {};
    int rank = 0;
    for (int c = 0; c < n && rank < rows; ++c) {
        int best = rank;
        for (int rr = rank + 1; rr < rows; ++rr) {
            if (std::fabs(matrix[rr * n + c]) > std::fabs(matrix[best * n + c]))
                best = rr;
        }
        if (std::fabs(matrix[best * n + c]) <= tolerance)
            continue;
        for (int cc = 0; cc < n; ++cc) std::swap(matrix[best * n + cc], matrix[rank * n + cc]);
        double p = matrix[rank * n + c];
        for (int cc = 0; cc < n; ++cc) matrix[rank * n + cc] /= p;
        for (int rr = 0; rr < rows; ++rr) {
            if (rr == rank || matrix[rr * n + c] == 0.0)
                continue;
            double f = matrix[rr * n + c];
            for (int cc = 0; cc < n; ++cc) matrix[rr * n + cc] -= f * matrix[rank * n + cc];
        }
        pivotColumn[rank] = c;
        isPivot[c] = true;
        ++rank;
    }
    SumOfBlades join, next;
    bool ok = join.Assign(a);
    double largestJoin = largestA;
    for (int freeColumn = 0; ok && freeColumn < n; ++freeColumn) {
        if (isPivot[freeColumn])
            continue;
        // The null vector: 1 at the free column, minus the pivot rows' entries at their pivots.
        SumOfBlades factor, e;
        int index = 0;
        for (const List::Item* it = basis.head; ok && it; it = it->next, ++index) {
            double coefficient = index == freeColumn ? 1.0 : 0.0;
            for (int p = 0; p < rank; ++p) {
                if (pivotColumn[p] == index)
                    coefficient = -matrix[p * n + freeColumn];
            }
            if (coefficient == 0.0)
                continue;
            ok = e.AssignVector(*static_cast<const Vector*>(it)) &&
                 e.Scale(RationalExpression(coefficient)) && factor.AddSum(e);
        }
        double largestFactor = 0.0;
        ok = ok && LargestCoefficient(factor, largestFactor) && next.AssignOuterProduct(join, factor);
        double largestNext = 0.0;
        if (ok && LargestCoefficient(next, largestNext) && largestNext > 1e-9 * largestJoin * largestFactor) {
            join.TakeBlades(next);
            largestJoin = largestNext;
        }
    }
    if (!ok)
        return ToolboxOutcome::FAILED;
    r.TakeBlades(join);
    return ToolboxOutcome::OK;
}

// ---- coefficient calculus ----

bool AssignChopped(SumOfBlades& r, const SumOfBlades& x, double eps) {
    SumOfBlades out;
    double v = 0.0;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        // Each blade is a step of the work budget, as in every coefficient-wise operation.
        if (!Utilities::WorkBudget::Charge())
            return false;
        const Blade& b = BladeAt(it);
        if (b.coefficient.GetNumber(v) && !(std::fabs(v) >= eps))
            continue;
        if (!out.AddBlade(b))
            return false;
    }
    r.TakeBlades(out);
    return true;
}

namespace {

// base^exponent for a positive exponent, by repeated products.
bool Power(RationalExpression& r, const RationalExpression& base, int exponent) {
    RationalExpression out(1.0);
    for (int i = 0; i < exponent; ++i) {
        if (!out.AssignProduct(out, base))
            return false;
    }
    r = out;
    return true;
}

bool SubstitutePolynomial(RationalExpression& r, const Expression& e, const SymbolValues& values) {
    RationalExpression sum(0.0);
    for (const List::Item* it = e.terms.head; it; it = it->next) {
        auto* term = static_cast<const Expression::Term*>(it);
        RationalExpression product(term->coefficient);
        for (const List::Item* v = term->variables.head; v; v = v->next) {
            auto* variable = static_cast<const Expression::Variable*>(v);
            const RationalExpression* value = values.ValueOf(variable->name);
            RationalExpression base;
            if (value) {
                base = *value;
            } else if (!base.numerator.AssignVariable(variable->name)) {
                return false;
            }
            int exponent = variable->exponent < 0 ? -variable->exponent : variable->exponent;
            RationalExpression factor;
            if (!Power(factor, base, exponent))
                return false;
            if (variable->exponent < 0) {
                if (factor.IsZero())
                    return false;
                factor = RationalExpression(1.0) / factor;
            }
            if (!product.AssignProduct(product, factor))
                return false;
        }
        if (!sum.AssignSum(sum, product))
            return false;
    }
    r = sum;
    return true;
}

}  // namespace

bool SubstituteScalar(RationalExpression& r, const RationalExpression& x, const SymbolValues& values) {
    RationalExpression top, bottom;
    if (!SubstitutePolynomial(top, x.numerator, values) ||
        !SubstitutePolynomial(bottom, x.denominator, values))
        return false;
    if (bottom.IsZero())
        return false;
    return r.AssignQuotient(top, bottom);
}

bool AssignSubstitution(SumOfBlades& r, const SumOfBlades& x, const SymbolValues& values) {
    SumOfBlades out;
    Blade copy;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        if (!Utilities::WorkBudget::Charge())
            return false;
        if (!copy.Assign(BladeAt(it)) ||
            !SubstituteScalar(copy.coefficient, BladeAt(it).coefficient, values) || !out.AddBlade(copy)) {
            return false;
        }
    }
    r.TakeBlades(out);
    return true;
}

}  // namespace GeometricAlgebra
