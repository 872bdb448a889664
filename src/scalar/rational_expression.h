// Quotients of two polynomials: the coefficient type of every blade. Exact arithmetic, simplified
// only by dividing a single-term denominator into the numerator; common factors are never cancelled.
#pragma once

#include "scalar/expression.h"

namespace ScalarAlgebra {

// Value numerator / denominator; the default is 0/1, and the value is zero exactly when the numerator
// has no terms. After products, quotients and sums of nonzero operands the denominator is the constant
// 1, has two or more terms, or (after a division by zero) has none. Invert alone leaves a single-term
// denominator other than 1 (the reciprocal of 2 is 1 over 2).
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
    bool Normalize();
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
};

}  // namespace ScalarAlgebra
