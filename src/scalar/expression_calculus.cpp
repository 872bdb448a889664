// Derivatives of terms, polynomials and quotients with respect to a named variable, and substitution
// of numeric values for variables. Printing and the arithmetic of the normal form live elsewhere.
#include "scalar/expression.h"
#include "scalar/exponent_range.h"
#include "scalar/rational_expression.h"

namespace ScalarAlgebra {

using Utilities::List;

namespace {

// base^power by square-and-multiply over the bits of power, lowest bit first.
double PowerBySquaring(double base, unsigned int power) {
    double result = 1.0;
    while (power != 0) {
        if (power & 1u)
            result *= base;
        power >>= 1;
        if (power != 0)
            base *= base;
    }
    return result;
}

// |exponent| without the overflow of negating the most negative int.
unsigned int Magnitude(int exponent) {
    return exponent < 0 ? 0u - static_cast<unsigned int>(exponent) : static_cast<unsigned int>(exponent);
}

}  // namespace

bool Expression::Term::AssignDerivative(const Term& src, const char* name) {
    Assign(src);
    Variable* v = FindVariable(name);
    if (v == nullptr) {
        coefficient = 0.0;
        ClearVariables();
        return true;
    }
    int lowered = SubtractExponents(v->exponent, 1);
    coefficient *= static_cast<double>(v->exponent);
    v->exponent = lowered;
    if (v->exponent == 0)
        variables.Remove(v, true);
    return true;
}

bool Expression::AssignDerivative(const Expression& src, const char* name) {
    // Built aside, so that differentiating an expression in place reads the source intact.
    Expression result;
    Term derivative;
    for (const List::Item* it = src.terms.head; it; it = it->next) {
        derivative.AssignDerivative(*static_cast<const Term*>(it), name);
        if (!result.AddTerm(derivative))
            return false;
    }
    TakeTerms(result);
    return true;
}

bool Expression::Term::AssignEvaluation(const Term& src, VariableEvaluator& evaluator) {
    if (&src == this) {
        Term copy;
        copy.Assign(src);
        return AssignEvaluation(copy, evaluator);
    }
    ClearVariables();
    coefficient = src.coefficient;
    for (const List::Item* it = src.variables.head; it; it = it->next) {
        auto* v = static_cast<const Variable*>(it);
        double value = 0.0;
        if (!evaluator.GetVariableValue(v->name, value)) {
            InsertVariable(new Variable(v->name, v->exponent));
            continue;
        }
        // A zero value wins over every exponent, negative ones included: the term vanishes.
        if (value == 0.0) {
            coefficient = 0.0;
            ClearVariables();
            return true;
        }
        double power = PowerBySquaring(value, Magnitude(v->exponent));
        if (v->exponent < 0) {
            coefficient *= 1.0 / power;
        } else {
            coefficient *= power;
        }
    }
    return true;
}

bool Expression::AssignEvaluation(const Expression& src, VariableEvaluator& evaluator) {
    Expression result;
    Term evaluated;
    for (const List::Item* it = src.terms.head; it; it = it->next) {
        evaluated.AssignEvaluation(*static_cast<const Term*>(it), evaluator);
        if (!result.AddTerm(evaluated))
            return false;
    }
    TakeTerms(result);
    return true;
}

bool RationalExpression::Differentiate(const char* name) {
    if (HasUnitDenominator()) {
        Expression derivative;
        if (!derivative.AssignDerivative(numerator, name))
            return false;
        numerator.TakeTerms(derivative);
        return true;
    }
    // The quotient rule (n/d)' = (n'd - nd') / d^2, then in lowest terms (a repeated factor of d
    // cancels).
    Expression numeratorDerivative, denominatorDerivative, e3, e4, square;
    if (!numeratorDerivative.AssignDerivative(numerator, name) ||
        !denominatorDerivative.AssignDerivative(denominator, name) ||
        !e3.AssignProduct(numeratorDerivative, denominator) ||
        !e4.AssignProduct(numerator, denominatorDerivative) ||
        !square.AssignProduct(denominator, denominator) || !e3.AssignDifference(e3, e4)) {
        return false;
    }
    numerator.TakeTerms(e3);
    denominator.TakeTerms(square);
    return CancelCommonFactors();
}

bool RationalExpression::Evaluate(VariableEvaluator& evaluator) {
    Expression top, bottom;
    if (!top.AssignEvaluation(numerator, evaluator) || !bottom.AssignEvaluation(denominator, evaluator)) {
        return false;
    }
    if (bottom.terms.count == 0)
        return false;
    numerator.TakeTerms(top);
    denominator.TakeTerms(bottom);
    return CancelCommonFactors();
}

}  // namespace ScalarAlgebra
