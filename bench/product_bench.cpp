// Timings of the product table's rows: numeric and symbolic geometric products (Euclidean, Cl(4,1),
// conformal), numeric outer and inner products, full squares, a long vector squared, sums, one text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/number.h"
#include "containers/name_ranks.h"
#include "gacalc/geometric_algebra_environment.h"
#include "geometry/sum_of_blades.h"
#include "geometry/vector.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;
using ScalarAlgebra::RationalExpression;

namespace {

// A basis with a Gram matrix; vector names are zero-padded so that name order is index order.
// Like the module's name records, it remembers each name's interned number.
struct Basis {
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
    std::vector<double> gram;
    int Size() const { return static_cast<int>(names.size()); }
};

class BasisVector : public Vector {
  public:
    BasisVector(const Basis& basis, int index) : basis_(basis), index_(index) {}
    Utilities::List::Item* Clone() const override { return new BasisVector(basis_, index_); }
    Vector* Bar(RationalExpression&) const override { return nullptr; }
    double InnerProduct(const Vector& other) const override {
        int j = static_cast<const BasisVector&>(other).index_;
        return basis_.gram[static_cast<std::size_t>(index_ * basis_.Size() + j)];
    }
    const char* Name() const override { return basis_.names[static_cast<std::size_t>(index_)].c_str(); }
    const char* LatexName() const override { return Name(); }
    std::uint32_t NameId() const override { return basis_.ids[static_cast<std::size_t>(index_)]; }

  private:
    const Basis& basis_;
    int index_;
};

// n vectors named e1.. (padded to the width of n), with a.b given by inner(i, j) for 0-based indexes.
Basis MakeBasis(int n, double (*inner)(int, int, int)) {
    Basis b;
    int width = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%0*d", width, i + 1);
        b.names.push_back(name);
        b.ids.push_back(Utilities::NameRanks::Intern(name));
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) b.gram.push_back(inner(i, j, n));
    }
    return b;
}

double Orthonormal(int i, int j, int) { return i == j ? 1.0 : 0.0; }
double Cl41(int i, int j, int) { return i != j ? 0.0 : i == 4 ? -1.0 : 1.0; }
// e1, e2, e3 orthonormal, then no and ni with no.ni = -1.
double Conformal(int i, int j, int) {
    if (i < 3 || j < 3)
        return i == j ? 1.0 : 0.0;
    return i != j ? -1.0 : 0.0;
}
double Oblique(int i, int j, int) { return i == j ? 1.0 : 0.5; }

// The coefficient of the k-th blade: a short binary fraction, never 0, the same in every program
// of the comparison (bench/products.lua, bench/compare.sh).
double Coefficient(int k, int salt) {
    int c = ((k + 1) * 37 + salt * 11) % 23 - 11;
    return (c == 0 ? 1 : c) / 4.0;
}

void AddBlade(SumOfBlades& x, const Basis& basis, unsigned mask, const RationalExpression& c) {
    Utilities::List list;
    for (int v = 0; v < basis.Size(); ++v) {
        if (mask & (1u << v))
            list.InsertAfter(new BasisVector(basis, v), list.tail);
    }
    Blade b;
    b.AssignVectors(list, c);
    x.AddBlade(b);
}

// Every blade of the basis, numeric coefficients (salt tells the operands apart) or a variable each.
void FullMultivector(SumOfBlades& x, const Basis& basis, int salt, bool symbolic = false) {
    x.AssignZero();
    for (unsigned mask = 0; mask < (1u << basis.Size()); ++mask) {
        RationalExpression c;
        if (symbolic) {
            c.numerator.AssignVariable((std::string(salt ? "b" : "a") + std::to_string(mask)).c_str());
        } else {
            c.AssignNumber(Coefficient(static_cast<int>(mask), salt));
        }
        AddBlade(x, basis, mask, c);
    }
}

enum class Kind { GEOMETRIC, OUTER, INNER };

void Product(benchmark::State& state, const Basis& basis, bool symbolic, bool square,
             Kind kind = Kind::GEOMETRIC) {
    SumOfBlades x, y;
    FullMultivector(x, basis, 0, symbolic);
    FullMultivector(y, basis, square ? 0 : 1, symbolic);
    for (auto _ : state) {
        SumOfBlades p;
        bool ok = kind == Kind::GEOMETRIC ? p.AssignGeometricProduct(x, y)
                  : kind == Kind::OUTER   ? p.AssignOuterProduct(x, y)
                                          : p.AssignInnerProduct(x, y);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(p.blades.count);
    }
    state.counters["blades"] = x.blades.count;
}

const Basis& Euclidean3() {
    static const Basis b = MakeBasis(3, Orthonormal);
    return b;
}

const Basis& Conformal5() {
    static const Basis b = MakeBasis(5, Conformal);
    return b;
}

void BM_NumericProductEuclidean3(benchmark::State& state) {
    Product(state, Euclidean3(), false, false);
}
BENCHMARK(BM_NumericProductEuclidean3)->Unit(benchmark::kMicrosecond);

void BM_NumericProductCl41(benchmark::State& state) {
    static const Basis b = MakeBasis(5, Cl41);
    Product(state, b, false, false);
}
BENCHMARK(BM_NumericProductCl41)->Unit(benchmark::kMicrosecond);

void BM_NumericProductConformal(benchmark::State& state) {
    Product(state, Conformal5(), false, false);
}
BENCHMARK(BM_NumericProductConformal)->Unit(benchmark::kMicrosecond);

void BM_NumericOuterProductEuclidean3(benchmark::State& state) {
    Product(state, Euclidean3(), false, false, Kind::OUTER);
}
BENCHMARK(BM_NumericOuterProductEuclidean3)->Unit(benchmark::kMicrosecond);

void BM_NumericInnerProductEuclidean3(benchmark::State& state) {
    Product(state, Euclidean3(), false, false, Kind::INNER);
}
BENCHMARK(BM_NumericInnerProductEuclidean3)->Unit(benchmark::kMicrosecond);

void BM_NumericOuterProductConformal(benchmark::State& state) {
    Product(state, Conformal5(), false, false, Kind::OUTER);
}
BENCHMARK(BM_NumericOuterProductConformal)->Unit(benchmark::kMicrosecond);

void BM_NumericInnerProductConformal(benchmark::State& state) {
    Product(state, Conformal5(), false, false, Kind::INNER);
}
BENCHMARK(BM_NumericInnerProductConformal)->Unit(benchmark::kMicrosecond);

void BM_SymbolicProductEuclidean3(benchmark::State& state) {
    Product(state, Euclidean3(), true, false);
}
BENCHMARK(BM_SymbolicProductEuclidean3)->Unit(benchmark::kMicrosecond);

void BM_FullSquareEuclidean9(benchmark::State& state) {
    static const Basis b = MakeBasis(9, Orthonormal);
    Product(state, b, false, true);
}
BENCHMARK(BM_FullSquareEuclidean9)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FullSquareOblique7(benchmark::State& state) {
    static const Basis b = MakeBasis(7, Oblique);
    Product(state, b, false, true);
}
BENCHMARK(BM_FullSquareOblique7)->Unit(benchmark::kMillisecond)->Iterations(1);

// A vector of 200 components, every coefficient set, squared in an orthonormal basis.
void BM_VectorSquare200(benchmark::State& state) {
    static const Basis b = MakeBasis(200, Orthonormal);
    SumOfBlades x;
    for (int i = 0; i < b.Size(); ++i) {
        Utilities::List list;
        list.InsertAfter(new BasisVector(b, i), nullptr);
        Blade blade;
        blade.AssignVectors(list, RationalExpression(Coefficient(i, 0)));
        x.AddBlade(blade);
    }
    for (auto _ : state) {
        SumOfBlades p;
        p.AssignGeometricProduct(x, x);
        benchmark::DoNotOptimize(p.blades.count);
    }
}
BENCHMARK(BM_VectorSquare200)->Unit(benchmark::kMillisecond)->Iterations(1);

// A scalar, every vector of 71 (more than a bit set holds) and the bivectors of neighbours, its inner
// product with itself: orthonormal, or with each pair of neighbours at 0.5.
double Neighbours(int i, int j, int) {
    return i == j ? 1.0 : i - j == 1 || j - i == 1 ? 0.5 : 0.0;
}

void WideInnerProduct(benchmark::State& state, const Basis& b) {
    SumOfBlades x;
    int k = 0;
    auto add = [&](std::vector<int> vectors) {
        Utilities::List list;
        for (int v : vectors) list.InsertAfter(new BasisVector(b, v), list.tail);
        Blade blade;
        blade.AssignVectors(list, RationalExpression(Coefficient(k++, 0)));
        x.AddBlade(blade);
    };
    add({});
    for (int i = 0; i < b.Size(); ++i) add({i});
    for (int i = 0; i + 1 < b.Size(); ++i) add({i, i + 1});
    for (auto _ : state) {
        SumOfBlades p;
        p.AssignInnerProduct(x, x);
        benchmark::DoNotOptimize(p.blades.count);
    }
    state.counters["blades"] = x.blades.count;
}

void BM_WideInnerProductOrthonormal(benchmark::State& state) {
    static const Basis b = MakeBasis(71, Orthonormal);
    WideInnerProduct(state, b);
}
BENCHMARK(BM_WideInnerProductOrthonormal)->Unit(benchmark::kMicrosecond);

void BM_WideInnerProductNeighbours(benchmark::State& state) {
    static const Basis b = MakeBasis(71, Neighbours);
    WideInnerProduct(state, b);
}
BENCHMARK(BM_WideInnerProductNeighbours)->Unit(benchmark::kMicrosecond);

// The sum of n basis vectors, one addition of a vector at a time into one sum.
void BM_SumByAdditions(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    static const Basis b = MakeBasis(5000, Orthonormal);
    std::vector<std::unique_ptr<SumOfBlades>> vectors;
    for (int i = 0; i < n; ++i) {
        vectors.emplace_back(new SumOfBlades);
        vectors.back()->AssignVector(BasisVector(b, i));
    }
    for (auto _ : state) {
        SumOfBlades sum;
        for (const auto& v : vectors) sum.AddSum(*v);
        benchmark::DoNotOptimize(sum.blades.count);
    }
}
BENCHMARK(BM_SumByAdditions)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One text of 8 blades of the built-in basis, compiled and evaluated in the calculator environment.
void BM_TextCompileEvaluate(benchmark::State& state) {
    Vantor::GeometricAlgebraEnvironment env;
    const char* text = "2 + 3*e1 + -1*e2 + 0.5*e3 + 2*e1^e2 + -3*e1^e3 + e2^e3 + 4*e1^e2^e3";
    for (auto _ : state) {
        Vantor::Calculator calculator(&env, false);
        Vantor::Evaluator* tree = calculator.Compile(text);
        Vantor::Number* result = Vantor::CreateResultNumberFor(tree, env);
        bool ok = result && tree->EvaluateResult(*result, env);
        benchmark::DoNotOptimize(ok);
        delete result;
        delete tree;
    }
}
BENCHMARK(BM_TextCompileEvaluate)->Unit(benchmark::kMicrosecond);

}  // namespace
