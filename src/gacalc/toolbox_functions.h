// The toolbox operations by name (dual, exp, lc, meet, ...): one table shared by the expression
// language and the Lua module, their failure texts, and the function node of the expression language.
#pragma once

#include "calculator/evaluator.h"
#include "containers/list.h"
#include "geometry/multivector_toolbox.h"

namespace Vantor {

// One toolbox operation: its name, how many multivector arguments it takes and what it computes.
// basis holds the vectors of the pseudoscalar (the environment's basis), in their defining order.
struct ToolboxOperation {
    const char* name;
    int argumentCount;
    GeometricAlgebra::ToolboxOutcome (*compute)(GeometricAlgebra::SumOfBlades& result,
                                                GeometricAlgebra::SumOfBlades* const* arguments,
                                                const Utilities::List& basis);
};

// The operation of that name (compared exactly), or none.
const ToolboxOperation* FindToolboxOperation(const char* name);
// The operations in their registration order, and their count.
const ToolboxOperation* ToolboxOperations(int& count);
// The words that follow "The function \"name\" " or "The name() function " for a failure.
const char* ToolboxOutcomeText(GeometricAlgebra::ToolboxOutcome outcome);

// A new node for a toolbox operation by name, or none. The caller owns it.
FunctionEvaluator* CreateToolboxFunction(const char* name);

// name(x, ...): evaluates its arguments as multivectors and applies the operation.
class ToolboxFunctionEvaluator : public FunctionEvaluator {
  public:
    explicit ToolboxFunctionEvaluator(const ToolboxOperation* op) : operation(op) {}
    ~ToolboxFunctionEvaluator() override = default;
    // Known to the class registry as a plain function node: its records stay the 47 made at load.
    const char* ClassName() const override { return "FunctionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;

    const ToolboxOperation* operation;
};

}  // namespace Vantor
