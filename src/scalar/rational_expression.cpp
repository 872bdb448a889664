// Exact arithmetic on quotients of polynomials: sums over common denominators, products, quotients,
// the reciprocal and the numeric value of a constant.
#include "scalar/rational_expression.h"

#include "containers/work_budget.h"
#include "scalar/common_factors.h"

namespace ScalarAlgebra {

namespace {

bool IsConstantPolynomial(const Expression& e) {
    return e.terms.count == 0 ||
           (e.terms.count == 1 && static_cast<const Expression::Term*>(e.terms.head)->variables.count == 0);
}

// Over a constant: a number or a polynomial.
bool HasConstantDenominator(const RationalExpression& r) {
    return r.denominator.terms.count == 1 && IsConstantPolynomial(r.denominator);
}

bool IsNumber(const RationalExpression& r) {
    return HasConstantDenominator(r) && IsConstantPolynomial(r.numerator);
}

// A number as every sum, product and quotient leaves one: a constant numerator (no term for 0) over
// the denominator 1. Its value in x.
bool IsPlainNumber(const RationalExpression& r, double& x) {
    if (!IsNumber(r) || static_cast<const Expression::Term*>(r.denominator.terms.head)->coefficient != 1.0)
        return false;
    x = r.numerator.terms.count ? static_cast<const Expression::Term*>(r.numerator.terms.head)->coefficient
                                : 0.0;
    return true;
}

// Plain numbers add, multiply and divide as doubles, with the results the steps on polynomials give
// (x * 1 + 1 * y over 1 * 1 is x + y) and the same steps of the work budget, one per product term.
bool ChargeSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
        if (!Utilities::WorkBudget::Charge())
            return false;
    }
    return true;
}

}  // namespace

RationalExpression::RationalExpression() {
    denominator.AssignOne();
}

RationalExpression::RationalExpression(double x) {
    AssignNumber(x);
}

RationalExpression::RationalExpression(const RationalExpression& other) {
    Assign(other);
}

RationalExpression& RationalExpression::operator=(const RationalExpression& other) {
    Assign(other);
    return *this;
}

RationalExpression& RationalExpression::operator=(double x) {
    AssignNumber(x);
    return *this;
}

bool RationalExpression::AssignNumber(double x) {
    numerator.AssignNumber(x);
    return denominator.AssignOne();
}

bool RationalExpression::Assign(const RationalExpression& src) {
    if (&src == this)
        return true;
    return numerator.Assign(src.numerator) && denominator.Assign(src.denominator);
}

bool RationalExpression::AssignSum(const RationalExpression& a, const RationalExpression& b) {
    if (a.IsZero())
        return Assign(b);
    if (b.IsZero())
        return Assign(a);
    double x = 0.0, y = 0.0;
    if (IsPlainNumber(a, x) && IsPlainNumber(b, y))
        return ChargeSteps(3) && AssignNumber(x + y);
    // Decided before the result is written: a or b may be this.
    const bool search = !HasConstantDenominator(a) && !HasConstantDenominator(b);
    Expression p1, p2, den;
    if (!p1.AssignProduct(a.numerator, b.denominator) || !p2.AssignProduct(a.denominator, b.numerator) ||
        !p1.AddTerms(p2) || !den.AssignProduct(a.denominator, b.denominator)) {
        return false;
    }
    numerator.TakeTerms(p1);
    denominator.TakeTerms(den);
    // p/c + n/d = (pd + cn)/(cd) shares no factor with d that n does not: over a constant there is
    // nothing to search for.
    return Reduce(search);
}

bool RationalExpression::AssignProduct(const RationalExpression& a, const RationalExpression& b) {
    double x = 0.0, y = 0.0;
    if (IsPlainNumber(a, x) && IsPlainNumber(b, y))
        return ChargeSteps(x != 0.0 && y != 0.0 ? 2 : 1) && AssignNumber(x * y);
    // A number brings no factor to cancel; decided before the result is written, as a or b may be this.
    const bool search = !IsNumber(a) && !IsNumber(b);
    Expression num, den;
    if (!num.AssignProduct(a.numerator, b.numerator) || !den.AssignProduct(a.denominator, b.denominator)) {
        return false;
    }
    numerator.TakeTerms(num);
    denominator.TakeTerms(den);
    return Reduce(search);
}

bool RationalExpression::AssignQuotient(const RationalExpression& a, const RationalExpression& b) {
    // Over 0 the polynomials keep the quotient x / 0 as it is.
    double x = 0.0, y = 0.0;
    if (IsPlainNumber(a, x) && IsPlainNumber(b, y) && y != 0.0)
        return ChargeSteps(x != 0.0 ? 2 : 1) && AssignNumber(x / y);
    // A number brings no factor to cancel; decided before the result is written, as a or b may be this.
    const bool search = !IsNumber(a) && !IsNumber(b);
    Expression num, den;
    if (!num.AssignProduct(a.numerator, b.denominator) || !den.AssignProduct(a.denominator, b.numerator)) {
        return false;
    }
    numerator.TakeTerms(num);
    denominator.TakeTerms(den);
    return Reduce(search);
}

RationalExpression RationalExpression::operator+(const RationalExpression& b) const {
    RationalExpression r;
    r.AssignSum(*this, b);
    return r;
}

RationalExpression RationalExpression::operator*(const RationalExpression& b) const {
    RationalExpression r;
    r.AssignProduct(*this, b);
    return r;
}

RationalExpression RationalExpression::operator*(double x) const {
    return *this * RationalExpression(x);
}

RationalExpression RationalExpression::operator/(const RationalExpression& b) const {
    RationalExpression r;
    r.AssignQuotient(*this, b);
    return r;
}

bool RationalExpression::Invert() {
    if (IsZero())
        return false;
    if ((numerator.IsConstant(1.0) || numerator.IsConstant(-1.0)) && HasUnitDenominator())
        return true;
    Expression swap;
    swap.TakeTerms(numerator);
    numerator.TakeTerms(denominator);
    denominator.TakeTerms(swap);
    return true;
}

bool RationalExpression::Normalize() {
    return Reduce(true);
}

bool RationalExpression::Reduce(bool searchForFactors) {
    if (denominator.terms.count >= 2 && numerator.terms.count == 0)
        return denominator.AssignOne();
    if (searchForFactors && denominator.terms.count >= 2 && !CancelCommonFactors())
        return false;
    if (denominator.terms.count != 1)
        return true;
    if (!numerator.AssignQuotient(numerator, denominator))
        return false;
    return denominator.AssignOne();
}

bool RationalExpression::CancelCommonFactors() {
    // A constant denominator (every number and polynomial) has nothing to cancel.
    if (denominator.terms.count < 2)
        return true;
    if (numerator.terms.count == 0)
        return denominator.AssignOne();
    bool cancelled = false;
    if (!ScalarAlgebra::CancelCommonFactors(numerator, denominator, &cancelled))
        return false;
    if (!cancelled || denominator.terms.count != 1)
        return true;
    if (!numerator.AssignQuotient(numerator, denominator))
        return false;
    return denominator.AssignOne();
}

bool RationalExpression::GetNumber(double& value) const {
    double top = 0.0;
    if (numerator.terms.count == 1) {
        auto* t = static_cast<const Expression::Term*>(numerator.terms.head);
        if (t->variables.count != 0)
            return false;
        top = t->coefficient;
    } else if (numerator.terms.count != 0) {
        return false;
    }
    if (denominator.terms.count != 1)
        return false;
    auto* d = static_cast<const Expression::Term*>(denominator.terms.head);
    if (d->variables.count != 0 || d->coefficient == 0.0)
        return false;
    value = top / d->coefficient;
    return true;
}

double RationalExpression::NumberValue() const {
    double value = 0.0;
    return GetNumber(value) ? value : 0.0;
}

bool RationalExpression::EqualsNumber(double x) const {
    // As equal to RationalExpression(x), without making it: x / 1, where 0 has no numerator terms.
    if (!denominator.IsConstant(1.0))
        return false;
    return x == 0.0 ? numerator.terms.count == 0 : numerator.IsConstant(x);
}

}  // namespace ScalarAlgebra
