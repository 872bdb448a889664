// Timings of the right inverse of general multivectors (1 to 8 basis blades of three or five built-in
// vectors), of their geometric square and of the exact matrix inverse alone. Measures only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/builtin_vectors.h"
#include "geometry/sum_of_blades.h"
#include "linear/matrix.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;

namespace {

// The basis in order: three Euclidean vectors, then the null pair.
Vector* MakeVector(int index) {
    using namespace GeometricAlgebra;
    switch (index) {
        case 0:
            return new Vector_e1;
        case 1:
            return new Vector_e2;
        case 2:
            return new Vector_e3;
        case 3:
            return new Vector_no;
        default:
            return new Vector_ni;
    }
}

double RandomCoefficient(std::mt19937& rng) {
    double c = std::uniform_real_distribution<double>(0.5, 2.0)(rng);
    return std::uniform_int_distribution<int>(0, 1)(rng) ? c : -c;
}

// `blades` distinct basis blades of the first `vectors` basis vectors, with random coefficients; the
// same multivector for the same arguments.
void GeneralMultivector(SumOfBlades& x, int vectors, int blades) {
    std::mt19937 rng(1000 * vectors + blades);
    std::vector<unsigned> masks;
    for (unsigned mask = 0; mask < (1u << vectors); ++mask) masks.push_back(mask);
    std::shuffle(masks.begin(), masks.end(), rng);
    x.AssignZero();
    for (int i = 0; i < blades; ++i) {
        Utilities::List list;
        for (int v = 0; v < vectors; ++v) {
            if (masks[i] & (1u << v))
                list.InsertAfter(MakeVector(v), list.tail);
        }
        Blade b;
        b.AssignVectors(list, ScalarAlgebra::RationalExpression(RandomCoefficient(rng)));
        x.AddBlade(b);
    }
}

void BM_RightInverse(benchmark::State& state) {
    const int vectors = static_cast<int>(state.range(0));
    const int blades = static_cast<int>(state.range(1));
    SumOfBlades x;
    GeneralMultivector(x, vectors, blades);
    bool computed = false;
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    for (auto _ : state) {
        SumOfBlades inverse;
        computed = inverse.AssignGeometricInverse(x, SumOfBlades::RIGHT_INVERSE, result);
        benchmark::DoNotOptimize(inverse.blades.count);
    }
    state.SetLabel(!computed ? "failed" : result == SumOfBlades::INVERSE_FOUND ? "found" : "singular");
}
BENCHMARK(BM_RightInverse)->ArgsProduct({{3, 5}, {1, 2, 4, 6, 8}})->Unit(benchmark::kMicrosecond);

// The square of the same multivectors: the share of the geometric product in the inverse, which
// multiplies a candidate with symbolic coefficients (so costs more than this).
void BM_GeometricSquare(benchmark::State& state) {
    SumOfBlades x;
    GeneralMultivector(x, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        SumOfBlades square;
        square.AssignGeometricProduct(x, x);
        benchmark::DoNotOptimize(square.blades.count);
    }
}
BENCHMARK(BM_GeometricSquare)->ArgsProduct({{3, 5}, {1, 2, 4, 6, 8}})->Unit(benchmark::kMicrosecond);

// The exact inverse of a dense n x n matrix of small integers, as the multivector inverse solves it.
void BM_MatrixInverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(n);
    LinearAlgebra::Matrix a;
    a.Resize(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a.At(i, j)->AssignNumber(std::uniform_int_distribution<int>(-3, 3)(rng));
    }
    int nonSingular = 0;
    for (auto _ : state) {
        LinearAlgebra::Matrix inverse;
        inverse.AssignInverse(a, nonSingular);
        benchmark::DoNotOptimize(nonSingular);
    }
    state.SetLabel(nonSingular ? "regular" : "singular");
}
BENCHMARK(BM_MatrixInverse)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

}  // namespace
