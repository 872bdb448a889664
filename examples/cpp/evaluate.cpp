// A C++ program on the installed mivex library: evaluates one expression of the geometric-algebra
// calculator and prints its value. Built against the package config (find_package(mivex)).
#include <cstdio>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "gacalc/geometric_algebra_environment.h"

int main(int argc, char** argv) {
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator(&env, false);
    Vantor::Evaluator* tree = calculator.Compile(argc > 1 ? argv[1] : "(e1 + e2)*(e1 - e2)");
    Vantor::Number* result = tree ? Vantor::CreateResultNumberFor(tree, env) : nullptr;
    char text[4096];
    bool ok = result && tree->EvaluateResult(*result, env) && result->Print(text, sizeof text, false, env);
    if (ok)
        std::printf("%s\n", text);
    delete result;
    delete tree;
    return ok ? 0 : 1;
}
