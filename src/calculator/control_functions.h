// The control functions of the expression language: do (sequencing), if (choice), while and until
// (loops). They decide which arguments run and how often; what the values mean is the number's business.
#pragma once

#include "calculator/evaluator.h"

namespace Vantor {

// do(e1, ..., en): every argument in order; the value of the last one (the result is left as it was
// without arguments).
class DoFunctionEvaluator : public FunctionEvaluator {
  public:
    ~DoFunctionEvaluator() override = default;
    const char* ClassName() const override { return "DoFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// if(condition, then, else): only the chosen branch is evaluated; a missing branch gives one for a
// condition that holds and zero for one that does not.
class IfFunctionEvaluator : public FunctionEvaluator {
  public:
    ~IfFunctionEvaluator() override = default;
    const char* ClassName() const override { return "IfFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// while(condition, body) runs the body as long as the condition is not zero, until(condition, body) as
// long as it is zero. The body runs at most maxIterations times; a loop that would need more fails.
class LoopFunctionEvaluator : public FunctionEvaluator {
  public:
    static constexpr int maxIterations = 10000;

    explicit LoopFunctionEvaluator(int until) : isUntil(until) {}
    ~LoopFunctionEvaluator() override = default;
    const char* ClassName() const override { return "LoopFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;

    int isUntil;  // 0 for while, 1 for until
};

}  // namespace Vantor
