// Compilation of a text: tokenize, parse, delete whatever tokens remain.
// It adds no message of its own and never evaluates.
#include "calculator/calculator.h"

#include "calculator/environment.h"
#include "calculator/evaluator.h"

namespace Vantor {

Calculator::~Calculator() {
    if (ownsEnvironment)
        delete environment;
}

Evaluator* Calculator::Compile(const char* text) {
    if (!environment)
        return nullptr;
    Utilities::DeletingList tokens;
    Evaluator* tree = nullptr;
    if (tokenizer.Tokenize(text, tokens, *environment))
        tree = parser.Parse(tokens, *environment);
    tokens.RemoveAll(true);
    return tree;
}

}  // namespace Vantor
