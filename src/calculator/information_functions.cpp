// The functions that show or clear the environment: they always succeed, whether or not an output
// buffer is attached to receive their text.
#include "calculator/information_functions.h"

#include "calculator/environment.h"
#include "calculator/number.h"

namespace Vantor {

bool EnvironmentInformationFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // The value is zero when the number can be set to zero; the information is shown either way.
    result.AssignZero(env);
    env.PrintInformation();
    return true;
}

bool DumpVariablesFunctionEvaluator::EvaluateResult(Number&, Environment& env) const {
    env.PrintVariables();
    return true;
}

bool DeleteAllVariablesFunctionEvaluator::EvaluateResult(Number&, Environment& env) const {
    env.variables.RemoveAllDeletingValues();
    return true;
}

}  // namespace Vantor
