// The calculator environment in which expressions denote multivectors: its number type, the outer
// and inner product operators "^" and ".", and the postfix reverse "~". Named functions and built-in
// names of this environment are added in their own sources.
#pragma once

#include "calculator/environment.h"
#include "calculator/evaluator.h"

namespace Vantor {

class GeometricAlgebraEnvironment : public Environment {
  public:
    GeometricAlgebraEnvironment() = default;
    ~GeometricAlgebraEnvironment() override = default;

    const char* ClassName() const override { return "GeometricAlgebraEnvironment"; }
    void PrintInformation() override;
    Number* CreateNumber() override;
    FunctionEvaluator* CreateFunction(const char* name) override;
    Evaluator* CreateConstant(const char* name) override;
    Evaluator* CreateBinaryOperator(const char* op, Evaluator* left, Evaluator* right,
                                    bool& attachOperands) override;
    Evaluator* CreateUnaryOperator(const char* op, Evaluator* operand, bool& attachOperands) override;
    // Appends new vectors (owned by the list) of the basis whose pseudoscalar the dual uses, in the
    // order that defines it: here e1, e2, e3, ni, no, the built-in I.
    virtual bool CopyBasisVectors(Utilities::List& vectors);

    // How multivector numbers print: 0 renders a sum of blades, the only mode there is.
    int displayMode = 0;
};

// The node of the postfix "~": the reverse of its one argument.
class ReverseFunctionEvaluator : public FunctionEvaluator {
  public:
    ~ReverseFunctionEvaluator() override = default;
    const char* ClassName() const override { return "ReverseFunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

}  // namespace Vantor
