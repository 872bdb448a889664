// Fuzz target: Calculator::Compile of arbitrary text in a geometric-algebra environment, evaluation of
// the tree by the result protocol (twice, the second time over the variables the first one stored),
// and printing of the result into buffers of every size. Loops stop at 10000 runs, string executions
// at ten nested levels and each evaluation at a budget of steps and bytes, so every input ends soon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "calculator/string_number.h"
#include "containers/growing_text.h"
#include "containers/work_budget.h"
#include "gacalc/geometric_algebra_environment.h"
#include "scalar/exponent_range.h"

namespace {

void Require(bool property) {
    if (!property)
        std::abort();
}

// A heap block of exactly the given size, so that a write past it is a sanitizer report.
bool PrintInto(const Vantor::Number& number, int size, bool latex, Vantor::Environment& env) {
    char* buffer = static_cast<char*>(std::malloc(size));
    std::memset(buffer, 'x', size);
    bool printed = number.Print(buffer, size, latex, env);
    // Whatever the outcome, what is there is terminated within the buffer.
    Require(std::memchr(buffer, '\0', size) != nullptr);
    std::free(buffer);
    return printed;
}

void PrintEverySize(const Vantor::Number& number, Vantor::Environment& env) {
    for (bool latex : {false, true}) {
        if (!PrintInto(number, Vantor::Environment::printBufferSize, latex, env))
            continue;
        char text[Vantor::Environment::printBufferSize];
        number.Print(text, sizeof text, latex, env);
        int length = static_cast<int>(std::strlen(text));
        // The growing text holds the same text, appended to what it held.
        Utilities::GrowingText whole;
        Require(whole.Append("|"));
        Require(number.PrintWhole(whole, latex, env));
        Require(whole.size() == static_cast<std::size_t>(length) + 1 && std::strcmp(whole.c_str() + 1, text) == 0);
        // The full text fits a buffer of its length plus the terminator; shorter buffers stay bounded.
        Require(PrintInto(number, length + 1, latex, env));
        for (int size : {1, 2, length / 2 + 1, length})
            if (size >= 1)
                PrintInto(number, size, latex, env);
    }
}

// Each evaluation's budget: nested loops and "#" strings that fan out end at it, so every input ends
// soon.
constexpr std::uint64_t kStepLimit = 20000;
constexpr std::uint64_t kMemoryLimit = 256u << 20;

void Evaluate(const Vantor::Evaluator& tree, Vantor::Environment& env) {
    Vantor::Number* result = Vantor::CreateResultNumberFor(&tree, env);
    if (!result)
        return;
    Utilities::WorkBudget::Begin(kStepLimit, kMemoryLimit);
    bool evaluated = false;
    try {
        evaluated = tree.EvaluateResult(*result, env);
    } catch (const ScalarAlgebra::ExponentOutOfRange&) {
        // An exponent past the range of int ends the evaluation, as it ends one expression of
        // mivex-calc; what the evaluation made is released as the exception unwinds.
    }
    Utilities::WorkBudget::Begin(Utilities::WorkBudget::kUnlimited, Utilities::WorkBudget::kUnlimited);
    if (evaluated) {
        PrintEverySize(*result, env);
        Vantor::Number* copy = result->Copy(env);
        if (copy) {
            int order = 0;
            bool isZero = false;
            copy->Compare(*result, order, env);
            copy->IsZero(isZero, env);
            delete copy;
        }
    }
    delete result;
}

void CheckMessages(const Vantor::Environment& env) {
    for (int i = 0; i < env.ErrorCount(); ++i) {
        const char* message = env.ErrorMessage(i);
        Require(message != nullptr);
        Require(std::strlen(message) < static_cast<size_t>(Vantor::Environment::messageBufferSize));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';

    {
        Vantor::GeometricAlgebraEnvironment env;
        // env_info and dump_vars write to the attached buffer: a small one, exactly sized on the heap.
        constexpr unsigned int outputSize = 96;
        char* output = static_cast<char*>(std::malloc(outputSize));
        output[0] = '\0';
        env.outputBuffer = output;
        env.outputBufferSize = outputSize;

        Vantor::Calculator calculator(&env, false);
        Vantor::Evaluator* tree = calculator.Compile(text);
        if (tree) {
            Evaluate(*tree, env);
            Evaluate(*tree, env);
            delete tree;
        }
        Require(std::memchr(output, '\0', outputSize) != nullptr);
        env.outputBuffer = nullptr;
        env.outputBufferSize = 0;
        std::free(output);
        CheckMessages(env);
        // Every string evaluation, failed or not, has unwound its level.
        Require(Vantor::StringNumber::RecursionDepth() == 0);
    }

    std::free(text);
    return 0;
}
