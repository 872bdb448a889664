// The entry point for a caller holding an expression text: tokenizes and parses it over one
// environment into an evaluator tree. Evaluating the tree is left to the caller.
#pragma once

#include "calculator/parser.h"
#include "calculator/tokenizer.h"
#include "calculator/vantor_class.h"

namespace Vantor {

class Environment;
class Evaluator;

class Calculator : public VantorClass {
  public:
    Calculator(Environment* env, bool ownsEnv) : environment(env), ownsEnvironment(ownsEnv) {}
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;
    ~Calculator() override;

    const char* ClassName() const override { return "Calculator"; }
    // A new tree the caller owns, or none with the reasons in the environment's error list (added after
    // every earlier message; the list is never cleared here).
    Evaluator* Compile(const char* text);

    Environment* environment;
    Tokenizer tokenizer;
    Parser parser;
    bool ownsEnvironment;
};

}  // namespace Vantor
