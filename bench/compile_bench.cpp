// Timings of compiling expression texts of 1e3 to 1e6 characters in the geometric-algebra environment
// (tokenizing and parsing into a tree, then deleting it), flat and nested, per character; and of
// evaluating a long flat sum. Measures only.
#include <benchmark/benchmark.h>

#include <string>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "gacalc/geometric_algebra_environment.h"

namespace {

// Appends copies of a piece until the text is at least `length` characters long.
void Fill(std::string& text, const std::string& piece, size_t length) {
    while (text.size() < length) text += piece;
}

// 1+1+...+1: one flat chain.
std::string FlatSum(size_t length) {
    std::string text = "1";
    Fill(text, "+1", length);
    return text;
}

// e1*e2*e1*...: one flat chain of products.
std::string FlatProduct(size_t length) {
    std::string text = "e1";
    Fill(text, "*e2*e1", length);
    return text;
}

// 2*e1 - e2^e3 + 3*e1.e2 - ...: a chain of sums whose operands are short chains of other levels.
std::string MixedChain(size_t length) {
    std::string text = "2*e1";
    Fill(text, " - e2^e3 + 3*e1.e2", length);
    return text;
}

// (1+(1+(...))) 990 levels deep around a flat sum that makes up the rest of the length.
std::string DeepAroundFlat(size_t length) {
    const int depth = 990;
    std::string open, close(depth, ')');
    for (int i = 0; i < depth; ++i) open += "1+(";
    std::string inner = "1";
    Fill(inner, "+1", length > open.size() + close.size() ? length - open.size() - close.size() : 1);
    return open + inner + close;
}

// 1+(1+(...do(1,1,...,1)...)): 990 levels around one call with a long argument list.
std::string DeepAroundCall(size_t length) {
    const int depth = 990;
    std::string open, close(depth, ')');
    for (int i = 0; i < depth; ++i) open += "1+(";
    std::string call = "do(1";
    Fill(call, ",1", length > open.size() + close.size() + 1 ? length - open.size() - close.size() - 1 : 1);
    return open + call + ")" + close;
}

// Nested groups side by side: ((1+2)*(3-4)) - ((1+2)*(3-4)) - ...
std::string Groups(size_t length) {
    std::string text = "((1+2)*(3-4))";
    Fill(text, "-((1+2)*(3-4))", length);
    return text;
}

template <std::string (*Make)(size_t)>
void BM_Compile(benchmark::State& state) {
    const std::string text = Make(static_cast<size_t>(state.range(0)));
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator(&env, false);
    for (auto _ : state) {
        Vantor::Evaluator* tree = calculator.Compile(text.c_str());
        if (!tree)
            state.SkipWithError("the text does not compile");
        delete tree;
    }
    state.counters["chars"] = static_cast<double>(text.size());
    // Seconds per character: shown as a time per character in the table.
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(text.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_Compile, FlatSum)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compile, FlatProduct)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compile, MixedChain)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compile, DeepAroundFlat)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compile, DeepAroundCall)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Compile, Groups)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

// Compiling and evaluating 1+1+...+1 with n terms.
void BM_EvaluateFlatSum(benchmark::State& state) {
    std::string text = "1";
    for (int64_t i = 1; i < state.range(0); ++i) text += "+1";
    Vantor::GeometricAlgebraEnvironment env;
    Vantor::Calculator calculator(&env, false);
    for (auto _ : state) {
        Vantor::Evaluator* tree = calculator.Compile(text.c_str());
        Vantor::Number* result = tree ? Vantor::CreateResultNumberFor(tree, env) : nullptr;
        if (!result || !tree->EvaluateResult(*result, env))
            state.SkipWithError("the text does not evaluate");
        delete result;
        delete tree;
    }
}

BENCHMARK(BM_EvaluateFlatSum)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
