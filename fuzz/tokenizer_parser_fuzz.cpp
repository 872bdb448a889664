// Fuzz target: the tokenizer and the parser on arbitrary bytes, in a bare environment (the parser's own
// operator tables only) and in the geometric-algebra environment. Nothing is evaluated here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calculator/calculator.h"
#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/string_number.h"
#include "calculator/tokenizer.h"
#include "gacalc/geometric_algebra_environment.h"

namespace {

// Literals become string numbers, which take any text; no name is a constant, so every identifier is a
// variable and "^" and "." are operators that nobody implements.
class BareEnvironment : public Vantor::Environment {
  public:
    Vantor::Number* CreateNumber() override { return new Vantor::StringNumber; }
    Vantor::Evaluator* CreateConstant(const char*) override { return nullptr; }
};

// A failed property is a fault of the code under test: abort so that the fuzzer keeps the input.
void Require(bool property) {
    if (!property)
        std::abort();
}

// The messages fit the 1024-byte formatting buffer of the environment.
void CheckMessages(const Vantor::Environment& env) {
    for (int i = 0; i < env.ErrorCount(); ++i) {
        const char* message = env.ErrorMessage(i);
        Require(message != nullptr);
        Require(std::strlen(message) < static_cast<size_t>(Vantor::Environment::messageBufferSize));
    }
}

// Token kinds are in range, lines start at 1 and never go down, and texts are no longer than the input.
void CheckTokens(const Utilities::List& tokens, size_t inputLength) {
    Require(tokens.IsConsistent());
    int line = 1;
    for (Utilities::List::Item* item = tokens.head; item; item = item->next) {
        const auto* token = static_cast<const Vantor::Token*>(item);
        Require(token->kind >= Vantor::TOKEN_NUMBER && token->kind <= Vantor::TOKEN_STRING);
        Require(token->line >= line);
        line = token->line;
        Require(token->text != nullptr && std::strlen(token->text) <= inputLength);
        if (token->kind != Vantor::TOKEN_STRING)
            Require(token->text[0] != '\0');
    }
}

void Compile(Vantor::Environment& env, const char* text) {
    Vantor::Calculator calculator(&env, false);
    delete calculator.Compile(text);
    CheckMessages(env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text ends at the first zero byte, as every caller's text does.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    size_t length = std::strlen(text);

    {
        BareEnvironment env;
        Vantor::Tokenizer tokenizer;
        Utilities::List tokens;
        bool consumed = tokenizer.Tokenize(text, tokens, env);
        CheckTokens(tokens, length);
        // A refusal always says why.
        Require(consumed || env.ErrorCount() > 0);
        tokens.RemoveAll(true);
        Compile(env, text);
    }
    {
        Vantor::GeometricAlgebraEnvironment env;
        Compile(env, text);
    }

    std::free(text);
    return 0;
}
