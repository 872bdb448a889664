// Quotients of two polynomials: the coefficient type of every blade. Exact arithmetic, kept in lowest
// terms (common factors cancelled, a single-term denominator divided into the numerator).
#pragma once

#include "scalar/expression.h"

namespace ScalarAlgebra {

// Value numerator / denominator; the default is 0/1, and the value is zero exactly when the numerator
// has no terms. After products, quotients and sums of nonzero operands the denominator is the constant
// 1, has two or more terms, or (after a division by zero) has none. Invert alone leaves a single-term
// denominator other than 1 (the reciprocal of 2 is 1 over 2).
// A denominator of two or more terms shares no factor but a constant with the numerator: products,
// quotients, sums, derivatives and substitutions cancel the common factor (common_factors.h), so
// (a + b)/(a + b) is 1 and (a*a - b*b)/(a - b) is a + b, and a zero numerator has the denominator 1.
// (The cancellation is left out, and the quotient kept as it is, for powers above kMaxCancelledPower,
// coefficients that are not finite, and reductions that would need a coefficient no double holds.)
// Quotients over a constant, numbers and polynomials among them, never pay for that search, nor does a
// product or quotient with a number, nor a sum with a polynomial: with operands in lowest terms those
// cannot make a common factor.
class RationalExpression {
  public:
    RationalExpression();
    RationalExpression(double x);  // NOLINT: a number converts to x/1
    RationalExpression(const RationalExpression& other);
    RationalExpression& operator=(const RationalExpression& other);
    RationalExpression& operator=(double x);
    ~RationalExpression() = default;

    bool AssignNumber(double x);
    bool Assign(const RationalExpression& src);
    bool AssignSum(const RationalExpression& a, const RationalExpression& b);
    bool AssignProduct(const RationalExpression& a, const RationalExpression& b);
    bool AssignQuotient(const RationalExpression& a, const RationalExpression& b);
    RationalExpression operator+(const RationalExpression& b) const;
    RationalExpression operator*(const RationalExpression& b) const;
    RationalExpression operator*(double x) const;
    RationalExpression operator/(const RationalExpression& b) const;

    bool Invert();
    // Cancels the common factor of numerator and denominator (when the denominator has two or more
    // terms), then divides a single-term denominator into the numerator.
    bool Normalize();
    // The cancellation alone: a single-term denominator is divided in only when a factor cancelled.
    bool CancelCommonFactors();
    bool GetNumber(double& value) const;
    double NumberValue() const;
    bool EqualsNumber(double x) const;
    bool IsZero() const { return numerator.terms.count == 0; }
    // The denominator is exactly the constant 1.
    bool HasUnitDenominator() const { return denominator.IsConstant(1.0); }

    // Renders into buffer (bufferSize bytes); needsParentheses, when given, tells whether the numerator
    // was printed alone with more than one term.
    bool Print(char* buffer, int bufferSize, PrintMode mode, bool* needsParentheses = nullptr) const;
    // Appends the whole text, of any length, or nothing of it.
    bool Print(Utilities::GrowingText& text, PrintMode mode, bool* needsParentheses = nullptr) const;
    bool Differentiate(const char* name);
    bool Evaluate(VariableEvaluator& evaluator);

    Expression numerator;
    Expression denominator;

  private:
    // Normalize, with the search for a common factor skipped when the operation cannot have made one
    // (operands in lowest terms, one of them a number, or a sum with an operand over a constant).
    bool Reduce(bool searchForFactors);
};

}  // namespace ScalarAlgebra
