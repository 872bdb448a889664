// Timings of quotients in lowest terms: the cancellation of a common factor (and the search that finds
// none) on polynomials of typical sizes and coefficients, beside the products a quotient costs anyway.
// Measures only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "scalar/common_factors.h"
#include "scalar/rational_expression.h"

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;

namespace {

const char* const kNames[] = {"a", "b", "c", "d", "e", "f"};

// The kinds of coefficients: small integers, binary fractions (k/8), and doubles of 53 bits.
enum Coefficients { SMALL_INTEGERS = 0, EIGHTHS = 1, FULL_DOUBLES = 2 };

double RandomCoefficient(std::mt19937& rng, int kind) {
    int k = std::uniform_int_distribution<int>(1, 9)(rng);
    double c = kind == SMALL_INTEGERS ? k : kind == EIGHTHS ? k / 8.0 : std::uniform_real_distribution<double>(0.5, 2.0)(rng);
    return std::uniform_int_distribution<int>(0, 1)(rng) ? c : -c;
}

// A polynomial of `terms` random terms in the first `variables` names, each power 0 to `degree` (fewer
// terms when there are not that many monomials).
void RandomPolynomial(Expression& e, std::mt19937& rng, int variables, int terms, int degree, int kind) {
    e.AssignZero();
    int monomials = 1;
    for (int j = 0; j < variables && monomials < terms; ++j) monomials *= degree + 1;
    while (static_cast<int>(e.terms.count) < std::min(terms, monomials)) {
        Expression::Term t;
        t.coefficient = RandomCoefficient(rng, kind);
        for (int j = 0; j < variables; ++j) {
            int power = std::uniform_int_distribution<int>(0, degree)(rng);
            if (power != 0)
                t.InsertVariable(new Expression::Variable(kNames[j], power));
        }
        e.AddTerm(t);
    }
}

// numerator p * g and denominator q * g, or p and q alone (no common factor, almost surely).
struct Operands {
    Expression numerator, denominator;
    Operands(int variables, int terms, int kind, bool withFactor) {
        std::mt19937 rng(static_cast<unsigned>(100 * variables + 10 * terms + kind));
        Expression p, q, g;
        RandomPolynomial(p, rng, variables, terms, 2, kind);
        RandomPolynomial(q, rng, variables, terms, 2, kind);
        RandomPolynomial(g, rng, variables, terms, 1, kind);
        if (withFactor) {
            numerator.AssignProduct(p, g);
            denominator.AssignProduct(q, g);
        } else {
            numerator.Assign(p);
            denominator.Assign(q);
        }
    }
};

void Label(benchmark::State& state) {
    static const char* const kinds[] = {"integers", "eighths", "doubles"};
    state.SetLabel(kinds[state.range(2)]);
}

// Copies of the operands, then the cancellation; BM_CopyOperands is the copying alone.
void BM_CancelCommonFactor(benchmark::State& state) {
    Operands o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), true);
    for (auto _ : state) {
        Expression top, bottom;
        top.Assign(o.numerator);
        bottom.Assign(o.denominator);
        bool cancelled = false;
        ScalarAlgebra::CancelCommonFactors(top, bottom, &cancelled);
        if (!cancelled)
            state.SkipWithError("nothing cancelled");
        benchmark::DoNotOptimize(top.terms.count);
    }
    Label(state);
    state.counters["terms"] = o.numerator.terms.count + o.denominator.terms.count;
}
// Doubles of 53 bits are left out: their products round, and the rounded polynomials share no exact
// factor (BM_SearchWithoutFactor times them).
BENCHMARK(BM_CancelCommonFactor)->ArgsProduct({{2, 4, 6}, {2, 4, 8}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_SearchWithoutFactor(benchmark::State& state) {
    Operands o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), false);
    for (auto _ : state) {
        Expression top, bottom;
        top.Assign(o.numerator);
        bottom.Assign(o.denominator);
        bool cancelled = false;
        ScalarAlgebra::CancelCommonFactors(top, bottom, &cancelled);
        benchmark::DoNotOptimize(cancelled);
    }
    Label(state);
    state.counters["terms"] = o.numerator.terms.count + o.denominator.terms.count;
}
BENCHMARK(BM_SearchWithoutFactor)->ArgsProduct({{2, 4, 6}, {2, 4, 8}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_CopyOperands(benchmark::State& state) {
    Operands o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), true);
    for (auto _ : state) {
        Expression top, bottom;
        top.Assign(o.numerator);
        bottom.Assign(o.denominator);
        benchmark::DoNotOptimize(top.terms.count);
    }
    Label(state);
}
BENCHMARK(BM_CopyOperands)->ArgsProduct({{2, 4, 6}, {2, 4, 8}, {0}})->Unit(benchmark::kMicrosecond);

// A quotient of two quotients (pg/qg over qg/pg): the two products it costs without any cancellation,
// and the whole AssignQuotient, which cancels g^2.
void BM_QuotientProductsAlone(benchmark::State& state) {
    Operands o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), true);
    for (auto _ : state) {
        Expression top, bottom;
        top.AssignProduct(o.numerator, o.numerator);
        bottom.AssignProduct(o.denominator, o.denominator);
        benchmark::DoNotOptimize(top.terms.count);
    }
    Label(state);
}
BENCHMARK(BM_QuotientProductsAlone)->ArgsProduct({{2, 4, 6}, {2, 4}, {0}})->Unit(benchmark::kMicrosecond);

void BM_QuotientInLowestTerms(benchmark::State& state) {
    Operands o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), true);
    RationalExpression a, b;
    a.numerator.Assign(o.numerator);
    a.denominator.Assign(o.denominator);
    b.numerator.Assign(o.denominator);
    b.denominator.Assign(o.numerator);
    for (auto _ : state) {
        RationalExpression r;
        r.AssignQuotient(a, b);
        benchmark::DoNotOptimize(r.numerator.terms.count);
    }
    Label(state);
}
BENCHMARK(BM_QuotientInLowestTerms)->ArgsProduct({{2, 4, 6}, {2, 4}, {0}})->Unit(benchmark::kMicrosecond);

// The cases a person meets: (a^2 - b^2)/(a - b), and c^2/(c^2 + s^2) + s^2/(c^2 + s^2), a sum met in
// checking a symbolic rotor's inverse (c^2 + s^2 over its own square cancels to 1).
void BM_DifferenceOfSquares(benchmark::State& state) {
    RationalExpression a, b;
    a.numerator.AssignVariable("a");
    b.numerator.AssignVariable("b");
    const RationalExpression top = a * a + b * b * -1.0, bottom = a + b * -1.0;
    for (auto _ : state) {
        RationalExpression r;
        r.AssignQuotient(top, bottom);
        benchmark::DoNotOptimize(r.numerator.terms.count);
    }
}
BENCHMARK(BM_DifferenceOfSquares)->Unit(benchmark::kMicrosecond);

void BM_RotorNormSum(benchmark::State& state) {
    RationalExpression c, s;
    c.numerator.AssignVariable("c");
    s.numerator.AssignVariable("s");
    const RationalExpression norm = c * c + s * s;
    const RationalExpression x = (c * c) / norm, y = (s * s) / norm;
    for (auto _ : state) {
        RationalExpression r;
        r.AssignSum(x, y);
        benchmark::DoNotOptimize(r.numerator.terms.count);
    }
}
BENCHMARK(BM_RotorNormSum)->Unit(benchmark::kMicrosecond);

// Polynomials over 1 take the fast path: their product does not search for factors.
void BM_PolynomialProductOverOne(benchmark::State& state) {
    Operands o(4, static_cast<int>(state.range(0)), SMALL_INTEGERS, false);
    RationalExpression a, b;
    a.numerator.Assign(o.numerator);
    b.numerator.Assign(o.denominator);
    for (auto _ : state) {
        RationalExpression r;
        r.AssignProduct(a, b);
        benchmark::DoNotOptimize(r.numerator.terms.count);
    }
}
BENCHMARK(BM_PolynomialProductOverOne)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
