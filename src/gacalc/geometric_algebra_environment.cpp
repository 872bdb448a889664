// The geometric-algebra environment's factories (numbers, operators) and the reverse node.
// What the operations compute is the multivector number's business.
#include "gacalc/geometric_algebra_environment.h"

#include <cstring>
#include <initializer_list>

#include "calculator/operation_evaluator.h"
#include "gacalc/builtin_constants.h"
#include "gacalc/multivector_functions.h"
#include "gacalc/multivector_number.h"
#include "gacalc/toolbox_functions.h"
#include "geometry/builtin_vectors.h"

namespace Vantor {

// Makes the numbers and nodes through which expressions are evaluated as multivectors, and
// evaluates the reverse node. A function name goes through a chain of lookups that ends in the
// base environment, while operators are matched against fixed texts and give null when unknown. An
// operator node either leaves its operands for the caller to attach or already holds its operand,
// and attachOperands tells the caller which. The reverse is taken in the result itself, after the
// argument's value has been assigned to it.
void GeometricAlgebraEnvironment::PrintInformation() {
    Output("\nYou are in the geometric algebra environment.\n\n");
}

Number* GeometricAlgebraEnvironment::CreateNumber() {
    return new MultivectorNumber;
}

FunctionEvaluator* GeometricAlgebraEnvironment::CreateFunction(const char* name) {
    FunctionEvaluator* function = CreateMultivectorFunction(name);
    // An earlier lookup hides the later ones: a name found among the multivector functions never
    // reaches the toolbox, and the base environment is asked last.
    if (!function)
        function = CreateToolboxFunction(name);
    return function ? function : Environment::CreateFunction(name);
}

bool GeometricAlgebraEnvironment::CopyBasisVectors(Utilities::List& vectors) {
    for (const char* name : {"e1", "e2", "e3", "ni", "no"}) {
        // Inserting at the tail keeps the listed order. A failure part way leaves the vectors
        // appended so far in the list.
        if (!vectors.InsertAfter(GeometricAlgebra::CreateBuiltinVector(name), vectors.tail))
            return false;
    }
    return true;
}

Evaluator* GeometricAlgebraEnvironment::CreateConstant(const char* name) {
    return CreateBuiltinConstant(name);
}

Evaluator* GeometricAlgebraEnvironment::CreateBinaryOperator(const char* op, Evaluator*, Evaluator*,
                                                             bool& attachOperands) {
    int code = 0;
    if (std::strcmp(op, "^") == 0) {
        code = BinaryArithmeticOperationEvaluator::OUTER_PRODUCT;
    } else if (std::strcmp(op, ".") == 0) {
        code = BinaryArithmeticOperationEvaluator::INNER_PRODUCT;
    } else {
        // Null means the operator is not one of this environment's; attachOperands is then left as
        // the caller set it.
        return nullptr;
    }
    attachOperands = true;
    return new BinaryArithmeticOperationEvaluator(code);
}

Evaluator* GeometricAlgebraEnvironment::CreateUnaryOperator(const char* op, Evaluator* operand,
                                                            bool& attachOperands) {
    if (std::strcmp(op, "~") != 0)
        return nullptr;
    // Everything is allocated before the operand is taken: when an allocation fails, the caller
    // still owns the operand and releases it.
    Utilities::ScopeDelete<ReverseFunctionEvaluator> reverse(new ReverseFunctionEvaluator);
    auto* argument = new FunctionArgumentEvaluator(nullptr);
    reverse.object->AppendArgument(argument);
    argument->argument = operand;
    // The operand already hangs below the argument node, so the caller must not attach it again.
    attachOperands = false;
    ReverseFunctionEvaluator* made = reverse.object;
    reverse.object = nullptr;
    return made;
}

bool ReverseFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    FunctionArgumentEvaluator* argument = GetArgument(0);
    if (!argument) {
        env.AddError("The reverse function expects an argument.");
        return false;
    }
    bool ok = false;
    {
        Utilities::ScopeDelete<Number> n(CreateResultNumberFor(argument, env));
        if (!n.object)
            return false;
        // The temporary number lives only in this inner block, so it is gone before the result is
        // reversed.
        ok = argument->EvaluateResult(*n.object, env) && result.Assign(*n.object, env);
    }
    if (!ok)
        return false;
    if (!result.IsTypeOf("MultivectorNumber")) {
        env.AddError("The reverse function can only take the reverse of multivector number types.");
        return false;
    }
    // Works in place on the result: e1^e2 becomes e2^e1, which is -e1^e2.
    if (!static_cast<MultivectorNumber&>(result).multivector.Reverse()) {
        env.AddError("Failed to take the reverse!");
        return false;
    }
    return true;
}

}  // namespace Vantor
