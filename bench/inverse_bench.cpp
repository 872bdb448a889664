// Timings of the right inverse of general multivectors (1 to 8 blades of built-in vectors; every blade
// of 3 to 6 vectors in three metrics; versors of the conformal model, numeric and symbolic), of their
// geometric square and of the exact matrix inverse alone. Measures only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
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

// The square of the same multivectors: about the share of the geometric product in the inverse, whose
// search among a multivector's own blades makes the same pairs of products (on doubles, per blade and
// unknown).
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

// The exact inverse of a dense n x n matrix of small integers, as the multivector inverse solves it for
// coefficients it cannot take on doubles (numbers take the same expansion on doubles).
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

// Basis vectors of one of three metrics: Euclidean (e1 .. e6), conformal (e1 .. e4, ni, no with
// no.ni = -1) and oblique (Euclidean with e1.e2 = 0.5).
enum MetricKind { EUCLIDEAN = 0, CONFORMAL = 1, OBLIQUE = 2 };

class BenchVector : public Vector {
  public:
    BenchVector(int kind, int vectors, int index) : kind_(kind), vectors_(vectors), index_(index) {
        if (kind == CONFORMAL && index >= vectors - 2)
            name_ = index == vectors - 2 ? "ni" : "no";
        else
            name_ = "e" + std::to_string(index + 1);
    }
    Utilities::List::Item* Clone() const override { return new BenchVector(kind_, vectors_, index_); }
    Vector* Bar(ScalarAlgebra::RationalExpression&) const override { return nullptr; }
    double InnerProduct(const Vector& other) const override {
        const auto& o = static_cast<const BenchVector&>(other);
        const int i = index_, j = o.index_;
        if (kind_ == CONFORMAL && i >= vectors_ - 2 && j >= vectors_ - 2)
            return i == j ? 0.0 : -1.0;
        if (i == j)
            return 1.0;
        if (kind_ == OBLIQUE && i + j == 1)
            return 0.5;
        return 0.0;
    }
    const char* Name() const override { return name_.c_str(); }
    const char* LatexName() const override { return name_.c_str(); }

  private:
    int kind_, vectors_, index_;
    std::string name_;
};

void AddBenchBlade(SumOfBlades& x, int kind, int vectors, unsigned mask, const ScalarAlgebra::RationalExpression& c) {
    Utilities::List list;
    for (int v = 0; v < vectors; ++v) {
        if (mask & (1u << v))
            list.InsertAfter(new BenchVector(kind, vectors, v), list.tail);
    }
    Blade b;
    b.AssignVectors(list, c);
    x.AddBlade(b);
}

void AddBenchBlade(SumOfBlades& x, int kind, int vectors, unsigned mask, double c) {
    AddBenchBlade(x, kind, vectors, mask, ScalarAlgebra::RationalExpression(c));
}

ScalarAlgebra::RationalExpression Symbol(const char* name, double factor = 1.0) {
    ScalarAlgebra::RationalExpression r;
    r.numerator.AssignVariable(name);
    return r * factor;
}

void InvertInLoop(benchmark::State& state, const SumOfBlades& x) {
    bool computed = false;
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    for (auto _ : state) {
        SumOfBlades inverse;
        computed = inverse.AssignGeometricInverse(x, SumOfBlades::RIGHT_INVERSE, result);
        benchmark::DoNotOptimize(inverse.blades.count);
    }
    state.SetLabel(!computed ? "failed" : result == SumOfBlades::INVERSE_FOUND ? "found" : "singular");
}

// A general multivector with all 2^k blades of k vectors: the search in the whole algebra.
void BM_InverseAllBlades(benchmark::State& state) {
    const int vectors = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
    std::mt19937 rng(vectors);
    SumOfBlades x;
    for (unsigned mask = 0; mask < (1u << vectors); ++mask) AddBenchBlade(x, kind, vectors, mask, RandomCoefficient(rng));
    InvertInLoop(state, x);
}
BENCHMARK(BM_InverseAllBlades)
    ->ArgsProduct({{3, 4, 5, 6}, {EUCLIDEAN, CONFORMAL, OBLIQUE}})
    ->Unit(benchmark::kMicrosecond);

// Versors of the conformal model of 3D (e1, e2, e3, ni, no): 0 rotor, 1 translator, 2 motor.
void BM_InverseConformalVersor(benchmark::State& state) {
    const int n = 5;
    const unsigned e1 = 1, e2 = 2, e3 = 4, ni = 8;
    SumOfBlades rotor, translator, x;
    AddBenchBlade(rotor, CONFORMAL, n, 0, std::cos(0.3));
    AddBenchBlade(rotor, CONFORMAL, n, e1 | e2, std::sin(0.3) * 0.8);
    AddBenchBlade(rotor, CONFORMAL, n, e2 | e3, std::sin(0.3) * 0.6);
    AddBenchBlade(translator, CONFORMAL, n, 0, 1.0);
    AddBenchBlade(translator, CONFORMAL, n, e1 | ni, 0.5);
    AddBenchBlade(translator, CONFORMAL, n, e3 | ni, -0.25);
    switch (state.range(0)) {
        case 0:
            x.Assign(rotor);
            break;
        case 1:
            x.Assign(translator);
            break;
        default:
            x.AssignGeometricProduct(translator, rotor);
            break;
    }
    InvertInLoop(state, x);
}
BENCHMARK(BM_InverseConformalVersor)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Symbolic coefficients, inverted exactly: 0 the rotor c + s e1^e2 and 1 the general rotor
// a + b e1^e2 + c e2^e3 + d e3^e1 of 3D; in the conformal model of 3D, 2 the translator
// 1 + 0.5 t e1^ni + 0.5 u e2^ni and 3 the motor (1 + 0.5 t e1^ni)(c + s e1^e2); 4 1 + a e1 + e2^e3,
// whose inverse lies outside its own blades.
void BM_InverseSymbolic(benchmark::State& state) {
    const unsigned e1 = 1, e2 = 2, e3 = 4, ni = 8;
    SumOfBlades x;
    switch (state.range(0)) {
        case 0:
            AddBenchBlade(x, EUCLIDEAN, 3, 0, Symbol("c"));
            AddBenchBlade(x, EUCLIDEAN, 3, e1 | e2, Symbol("s"));
            break;
        case 1:
            AddBenchBlade(x, EUCLIDEAN, 3, 0, Symbol("a"));
            AddBenchBlade(x, EUCLIDEAN, 3, e1 | e2, Symbol("b"));
            AddBenchBlade(x, EUCLIDEAN, 3, e2 | e3, Symbol("c"));
            AddBenchBlade(x, EUCLIDEAN, 3, e1 | e3, Symbol("d", -1.0));
            break;
        case 2:
            AddBenchBlade(x, CONFORMAL, 5, 0, 1.0);
            AddBenchBlade(x, CONFORMAL, 5, e1 | ni, Symbol("t", 0.5));
            AddBenchBlade(x, CONFORMAL, 5, e2 | ni, Symbol("u", 0.5));
            break;
        case 3: {
            SumOfBlades translator, rotor;
            AddBenchBlade(translator, CONFORMAL, 5, 0, 1.0);
            AddBenchBlade(translator, CONFORMAL, 5, e1 | ni, Symbol("t", 0.5));
            AddBenchBlade(rotor, CONFORMAL, 5, 0, Symbol("c"));
            AddBenchBlade(rotor, CONFORMAL, 5, e1 | e2, Symbol("s"));
            x.AssignGeometricProduct(translator, rotor);
            break;
        }
        default:
            AddBenchBlade(x, EUCLIDEAN, 3, 0, 1.0);
            AddBenchBlade(x, EUCLIDEAN, 3, e1, Symbol("a"));
            AddBenchBlade(x, EUCLIDEAN, 3, e2 | e3, 1.0);
            break;
    }
    InvertInLoop(state, x);
}
BENCHMARK(BM_InverseSymbolic)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
