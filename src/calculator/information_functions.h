// env_info, dump_vars and del_vars: functions that show or clear the environment's own state. They
// ignore their arguments; the texts they write are the environment's.
#pragma once

#include "calculator/evaluator.h"

namespace Vantor {

// These three keep the class name of their base, "FunctionEvaluator": the class registry has no
// record of their own.

// env_info(): the environment's information text through its output channel; the value is zero.
class EnvironmentInformationFunctionEvaluator : public FunctionEvaluator {
  public:
    ~EnvironmentInformationFunctionEvaluator() override = default;
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// dump_vars(): the listing of every stored variable; the result is left as it was.
class DumpVariablesFunctionEvaluator : public FunctionEvaluator {
  public:
    ~DumpVariablesFunctionEvaluator() override = default;
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// del_vars(): removes every variable and deletes the stored numbers; the result is left as it was.
class DeleteAllVariablesFunctionEvaluator : public FunctionEvaluator {
  public:
    ~DeleteAllVariablesFunctionEvaluator() override = default;
    bool EvaluateResult(Number& result, Environment& env) const override;
};

}  // namespace Vantor
