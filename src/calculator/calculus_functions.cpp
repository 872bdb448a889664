// deriv(expression, "name") and antideriv(expression, "name"): argument checks with their messages,
// then the number type's AssignDerivative or AssignAntiDerivative.
#include "calculator/calculus_functions.h"

#include "calculator/environment.h"
#include "calculator/number.h"

namespace Vantor {

bool CalculusFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    const char* functionName = isAntiDerivative ? "antideriv" : "deriv";
    if (arguments.count != 2) {
        env.AddError("The \"%s\" function requires 2 arguments, not %d.", functionName, arguments.count);
        return false;
    }
    // The variable is named by the literal's text itself; the literal is never evaluated.
    const FunctionArgumentEvaluator* nameArgument = GetArgument(1);
    if (!nameArgument->argument || !nameArgument->argument->IsTypeOf("StringEvaluator")) {
        env.AddError("The \"%s\" function requires the 2nd argument be a variable name.", functionName);
        return false;
    }
    const char* variableName = static_cast<const StringEvaluator*>(nameArgument->argument)->text;
    const FunctionArgumentEvaluator* expression = GetArgument(0);
    Utilities::ScopeDelete<Number> owned(CreateResultNumberFor(expression, env));
    Number* value = owned.object;
    if (!value)
        return false;
    bool ok = expression->EvaluateResult(*value, env);
    if (ok) {
        ok = isAntiDerivative ? result.AssignAntiDerivative(*value, variableName, env)
                              : result.AssignDerivative(*value, variableName, env);
        if (!ok)
            env.AddError(
                "The number type of the calculator environment failed to perform the anti/derivative "
                "function.");
    }
    return ok;
}

}  // namespace Vantor
