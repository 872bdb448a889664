// The control functions: sequencing, choice and loops over argument nodes, with their messages.
// Each argument is evaluated by the result protocol; nothing here knows the number type.
#include "calculator/control_functions.h"

#include "calculator/environment.h"
#include "calculator/number.h"

namespace Vantor {

namespace {

// The argument's value in a new number of its own kind (else the environment's); none on failure, with
// the argument's messages standing. The caller owns the number.
Number* EvaluateIntoNewNumber(const FunctionArgumentEvaluator& argument, Environment& env) {
    Utilities::ScopeDelete<Number> number(CreateResultNumberFor(&argument, env));
    if (number.object && !argument.EvaluateResult(*number.object, env))
        return nullptr;
    Number* value = number.object;
    number.object = nullptr;
    return value;
}

}  // namespace

bool DoFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    Number** numbers = nullptr;
    int count = 0;
    if (!EvaluateArguments(numbers, count, env))
        return false;
    ArgumentNumbers owned(numbers, count);
    return count == 0 || result.Assign(*numbers[count - 1], env);
}

bool IfFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    const FunctionArgumentEvaluator* condition = GetArgument(0);
    if (!condition) {
        env.AddError("The first argument to the if-function needs to be the conditional expression.");
        return false;
    }
    bool isZero = false;
    {
        Utilities::ScopeDelete<Number> value(EvaluateIntoNewNumber(*condition, env));
        if (!value.object || !value.object->IsZero(isZero, env))
            return false;
        // The condition's number is gone before a branch runs: a branch may be long, and nothing needs it.
    }
    bool ok = true;
    if (!ok)
        return false;
    const FunctionArgumentEvaluator* branch = GetArgument(isZero ? 2 : 1);
    if (branch)
        return branch->EvaluateResult(result, env);
    return isZero ? result.AssignZero(env) : result.AssignOne(env);
}

bool LoopFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    if (!result.AssignZero(env))
        return false;
    const FunctionArgumentEvaluator* condition = GetArgument(0);
    const FunctionArgumentEvaluator* body = GetArgument(1);
    if (!condition) {
        env.AddError("The loop function requires a conditional statement as the first argument.");
        return false;
    }
    if (!body) {
        env.AddError("The loop function requires a loop statement as the second argument.");
        return false;
    }
    Utilities::ScopeDelete<Number> ownedCondition(CreateResultNumberFor(condition, env));
    Utilities::ScopeDelete<Number> ownedBody(CreateResultNumberFor(body, env));
    Number* conditionValue = ownedCondition.object;
    Number* bodyValue = ownedBody.object;
    bool ok = conditionValue && bodyValue;
    // Reads the condition afresh; false (with the messages said) when it cannot be read.
    auto loopContinues = [&](bool& continues) {
        if (!condition->EvaluateResult(*conditionValue, env)) {
            env.AddError("Failed to evaluate result of loop conditional statement.");
            return false;
        }
        bool isZero = false;
        if (!conditionValue->IsZero(isZero, env))
            return false;
        continues = isUntil ? isZero : !isZero;
        return true;
    };
    bool continues = false;
    ok = ok && loopContinues(continues);
    for (int runs = 0; ok && continues; ++runs) {
        if (runs == maxIterations) {
            env.AddError(
                "Bailing out of potentially infinite loop.  The maximum number of allowed iterations is %d.",
                maxIterations);
            ok = false;
        } else if (!body->EvaluateResult(*bodyValue, env)) {
            env.AddError("Failed to evaluate result of loop statement.");
            ok = false;
        } else {
            ok = loopContinues(continues);
        }
    }
    return ok && result.Assign(*bodyValue, env);
}

}  // namespace Vantor
