// The name table of the functions every environment offers. Adding a function means one row here and
// its evaluator class in its own source.
#include "calculator/builtin_functions.h"

#include <cstring>

#include "calculator/calculus_functions.h"
#include "calculator/control_functions.h"
#include "calculator/information_functions.h"

namespace Vantor {

namespace {

// One row of the table. The lambdas capture nothing, so they convert to plain function pointers.
struct BuiltinFunction {
    const char* name;
    FunctionEvaluator* (*create)();
};

// The names are distinct, so the order of rows does not affect a lookup. while and until share one
// class and differ only in the number passed, as do deriv and antideriv.
const BuiltinFunction builtinFunctions[] = {
    {"env_info", []() -> FunctionEvaluator* { return new EnvironmentInformationFunctionEvaluator; }},
    {"dump_vars", []() -> FunctionEvaluator* { return new DumpVariablesFunctionEvaluator; }},
    {"del_vars", []() -> FunctionEvaluator* { return new DeleteAllVariablesFunctionEvaluator; }},
    {"do", []() -> FunctionEvaluator* { return new DoFunctionEvaluator; }},
    {"if", []() -> FunctionEvaluator* { return new IfFunctionEvaluator; }},
    {"while", []() -> FunctionEvaluator* { return new LoopFunctionEvaluator(0); }},
    {"until", []() -> FunctionEvaluator* { return new LoopFunctionEvaluator(1); }},
    {"deriv", []() -> FunctionEvaluator* { return new CalculusFunctionEvaluator(0); }},
    {"antideriv", []() -> FunctionEvaluator* { return new CalculusFunctionEvaluator(1); }},
};

}  // namespace

FunctionEvaluator* CreateBuiltinFunction(const char* name) {
    // strcmp must not be given null, so a missing name is answered like an unknown one.
    if (!name)
        return nullptr;
    // Each match builds a fresh node, so two uses of a function in one expression never share
    // arguments.
    for (const BuiltinFunction& function : builtinFunctions) {
        if (std::strcmp(function.name, name) == 0)
            return function.create();
    }
    // An unknown name is no error here, and no message is added.
    return nullptr;
}

}  // namespace Vantor
