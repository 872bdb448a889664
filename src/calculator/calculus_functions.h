// deriv and antideriv: the derivative and antiderivative of an expression's value by a variable named
// in a string literal. The calculus itself is the number type's; this node only checks and routes.
#pragma once

#include "calculator/evaluator.h"

namespace Vantor {

class CalculusFunctionEvaluator : public FunctionEvaluator {
  public:
    explicit CalculusFunctionEvaluator(int antiDerivative) : isAntiDerivative(antiDerivative) {}
    ~CalculusFunctionEvaluator() override = default;
    const char* ClassName() const override { return "CalculusFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;

    int isAntiDerivative;  // 0 for deriv, 1 for antideriv
};

}  // namespace Vantor
