// The named functions of the geometric-algebra environment: bar, scalar_part, grade_part, inverse and
// the scalar mathematical functions. The reverse node is the environment's own; the algebra is elsewhere.
#pragma once

#include "calculator/evaluator.h"

namespace Vantor {

// A new function node with no arguments for reverse, bar, scalar_part, grade_part, inverse, exp, log,
// pow, sqrt, cos, sin, tan, abs, acos or asin (compared exactly), or none. The caller owns the node.
FunctionEvaluator* CreateMultivectorFunction(const char* name);

// bar(x): x with every basis vector replaced by its bar partner, as a proper multivector again.
class BarFunctionEvaluator : public FunctionEvaluator {
  public:
    ~BarFunctionEvaluator() override = default;
    const char* ClassName() const override { return "BarFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// scalar_part(M, B): the coefficient with which the one blade B occurs in M, as a scalar.
class ScalarPartFunctionEvaluator : public FunctionEvaluator {
  public:
    ~ScalarPartFunctionEvaluator() override = default;
    const char* ClassName() const override { return "ScalarPartFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// grade_part(k, M): the blades of M with k vectors; k must be an integer.
class GradePartFunctionEvaluator : public FunctionEvaluator {
  public:
    ~GradePartFunctionEvaluator() override = default;
    const char* ClassName() const override { return "GradePartFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// inverse(x): the right inverse of x.
class InverseFunctionEvaluator : public FunctionEvaluator {
  public:
    ~InverseFunctionEvaluator() override = default;
    const char* ClassName() const override { return "InverseFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// The functions of one scalar argument (and the magnitude for abs of a multivector); exp, log and
// sqrt of other multivectors are the toolbox's. pow and tan exist by name but always fail without a
// message.
class MultivectorMathFunctionEvaluator : public FunctionEvaluator {
  public:
    enum { EXP = 0, LOG = 1, POW = 2, SQRT = 3, COS = 4, SIN = 5, TAN = 6, ABS = 7, ACOS = 8, ASIN = 9 };

    explicit MultivectorMathFunctionEvaluator(int code) : mathFunction(code) {}
    ~MultivectorMathFunctionEvaluator() override = default;
    const char* ClassName() const override { return "MultivectorMathFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;

    int mathFunction;
};

}  // namespace Vantor
