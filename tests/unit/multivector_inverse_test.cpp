// Unit tests of the left and right inverse: the exact small cases, singular and impossible inputs, user
// variables named like the sought coefficients, and round trips on seeded random multivectors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"
#include "geometry/builtin_vectors.h"
#include "geometry/sum_of_blades.h"
#include "support/multivector_text.h"
#include "support/scalar_text.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;
using ScalarAlgebra::RationalExpression;
using TestSupport::Var;
using TestSupport::BuiltinVector;
using TestSupport::Describe;
using TestSupport::VectorFactory;

namespace {

// Adds coefficient * (outer product of the space-separated vectors) to m.
void Add(SumOfBlades& m, const RationalExpression& coefficient, const std::string& names,
         const VectorFactory& make = BuiltinVector) {
    Utilities::List vectors;
    std::istringstream in(names);
    std::string name;
    while (in >> name) vectors.InsertAfter(make(name), vectors.tail);
    Blade b;
    ASSERT_TRUE(b.AssignVectors(vectors, coefficient));
    ASSERT_TRUE(m.AddBlade(b));
}

const char* TypeName(SumOfBlades::InverseType type) {
    return type == SumOfBlades::LEFT_INVERSE ? "left" : "right";
}

// "SINGULAR", "FAILED" or the inverse described.
std::string Invert(const SumOfBlades& x, SumOfBlades::InverseType type) {
    SumOfBlades inverse;
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    if (!inverse.AssignGeometricInverse(x, type, result))
        return "FAILED";
    if (result == SumOfBlades::SINGULAR)
        return inverse.blades.count == 0 ? "SINGULAR" : "SINGULAR, not empty";
    return Describe(inverse);
}

// The largest distance of a product's coefficients from those of 1; infinity when one is not a number.
double DistanceFromOne(const SumOfBlades& product) {
    double worst = 0.0;
    bool sawScalar = false;
    for (auto* it = product.blades.head; it; it = it->next) {
        auto* b = static_cast<const Blade*>(it);
        double c = 0.0;
        if (!b->coefficient.GetNumber(c))
            return INFINITY;
        if (b->Grade() == 0) {
            sawScalar = true;
            c -= 1.0;
        }
        worst = std::fmax(worst, std::fabs(c));
    }
    return sawScalar ? worst : INFINITY;
}

double ScalarPart(const SumOfBlades& m) {
    for (auto* it = m.blades.head; it; it = it->next) {
        auto* b = static_cast<const Blade*>(it);
        if (b->Grade() == 0)
            return b->coefficient.NumberValue();
    }
    return 0.0;
}

// With polynomial coefficients in x: the inverse y times the product P of the distinct denominators
// of its coefficients, each coefficient a polynomial then, and P. (X (P Y) = P is then a check on
// polynomials, whose sums do not multiply denominators.)
bool ClearDenominators(const SumOfBlades& x, const SumOfBlades& y, SumOfBlades& scaled, RationalExpression& p) {
    for (auto* it = x.blades.head; it; it = it->next) {
        if (!static_cast<const Blade*>(it)->coefficient.HasUnitDenominator())
            return false;
    }
    std::vector<const ScalarAlgebra::Expression*> distinct;
    for (auto* it = y.blades.head; it; it = it->next) {
        const auto& d = static_cast<const Blade*>(it)->coefficient.denominator;
        bool seen = false;
        for (const auto* e : distinct) seen = seen || e->IsEqual(d);
        if (!seen)
            distinct.push_back(&d);
    }
    p = 1.0;
    for (const auto* d : distinct) {
        RationalExpression factor;
        factor.numerator.Assign(*d);
        p = p * factor;
    }
    scaled.AssignZero();
    for (auto* it = y.blades.head; it; it = it->next) {
        Blade b;
        b.Assign(*static_cast<const Blade*>(it));
        RationalExpression& c = b.coefficient;
        for (const auto* d : distinct) {
            if (d->IsEqual(c.denominator))
                continue;
            RationalExpression factor;
            factor.numerator.Assign(*d);
            c.numerator.AssignProduct(c.numerator, factor.numerator);
        }
        c.denominator.AssignOne();
        if (!scaled.AddBlade(b))
            return false;
    }
    return true;
}

// "" when x has the inverse of the given type, some coefficient of it holds a symbol, and both products
// with x are exactly 1 (X Y - 1 and Y X - 1 structurally zero); else what failed. text: the inverse's.
std::string CheckExactInverse(const SumOfBlades& x, SumOfBlades::InverseType type, std::string* text = nullptr) {
    SumOfBlades inverse;
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    if (!inverse.AssignGeometricInverse(x, type, result))
        return "FAILED";
    if (result != SumOfBlades::INVERSE_FOUND)
        return inverse.blades.count == 0 ? "SINGULAR" : "SINGULAR, not empty";
    if (text)
        *text = TestSupport::Plain(inverse);
    if (!inverse.IsCanonical())
        return "not canonical";
    bool sawSymbol = false;
    for (auto* it = inverse.blades.head; it; it = it->next) {
        double c = 0.0;
        sawSymbol = sawSymbol || !static_cast<const Blade*>(it)->coefficient.GetNumber(c);
    }
    if (!sawSymbol)
        return "numbers only: " + Describe(inverse);
    SumOfBlades scaled, one;
    RationalExpression p(1.0);
    const SumOfBlades* y = &inverse;
    if (ClearDenominators(x, inverse, scaled, p))
        y = &scaled;
    one.AssignScalar(p);
    for (int side = 0; side < 2; ++side) {
        SumOfBlades product, difference;
        if (!(side == 0 ? product.AssignGeometricProduct(x, *y) : product.AssignGeometricProduct(*y, x)))
            return "FAILED product";
        if (!difference.AssignDifference(product, one))
            return "FAILED difference";
        for (auto* it = difference.blades.head; it; it = it->next) {
            if (!static_cast<const Blade*>(it)->coefficient.IsZero())
                return std::string(side == 0 ? "x y" : "y x") + " - 1 is not exactly 0: " + TestSupport::Plain(difference);
        }
    }
    return "";
}

// ---- the exact cases of the built-in basis ----

struct ExactCase {
    const char* what;
    std::function<void(SumOfBlades&)> build;
    const char* expected;  // the same as left and as right inverse
};

TEST(MultivectorInverse, ExactCasesOfTheBuiltinBasis) {
    const ExactCase cases[] = {
        {"2", [](SumOfBlades& x) { Add(x, 2.0, ""); }, "0.5"},
        {"e1", [](SumOfBlades& x) { Add(x, 1.0, "e1"); }, "1*e1"},
        {"2 e1", [](SumOfBlades& x) { Add(x, 2.0, "e1"); }, "0.5*e1"},
        {"e1^e2", [](SumOfBlades& x) { Add(x, 1.0, "e1 e2"); }, "-1*e1^e2"},
        {"1 + e1^e2", [](SumOfBlades& x) { Add(x, 1.0, ""), Add(x, 1.0, "e1 e2"); }, "0.5 + -0.5*e1^e2"},
        {"e1 + e2^e3", [](SumOfBlades& x) { Add(x, 1.0, "e1"), Add(x, 1.0, "e2 e3"); },
         "0.5*e1 + -0.5*e2^e3"},
        {"e0", [](SumOfBlades& x) { Add(x, 1.0, "e0"); }, "1*e0"},
        {"no + ni", [](SumOfBlades& x) { Add(x, 1.0, "no"), Add(x, 1.0, "ni"); }, "-0.5*ni + -0.5*no"},
        {"no", [](SumOfBlades& x) { Add(x, 1.0, "no"); }, "SINGULAR"},
        {"ni", [](SumOfBlades& x) { Add(x, 1.0, "ni"); }, "SINGULAR"},
        {"1 + e1", [](SumOfBlades& x) { Add(x, 1.0, ""), Add(x, 1.0, "e1"); }, "SINGULAR"},
        {"e1 + no + 0.5 ni", [](SumOfBlades& x) { Add(x, 1.0, "e1"), Add(x, 1.0, "no"), Add(x, 0.5, "ni"); },
         "SINGULAR"},
        // Symbolic coefficients: the generic inverse (its text and exactness are checked below).
        {"a e1", [](SumOfBlades& x) { Add(x, Var("a"), "e1"); }, "?*e1"},
        {"2 + x e1", [](SumOfBlades& x) { Add(x, 2.0, ""), Add(x, Var("x"), "e1"); }, "? + ?*e1"},
        // The system on X's own blades leaves e2^e3 in the product; the whole algebra holds the inverse.
        {"1 + e0^e1 + e2^e3",
         [](SumOfBlades& x) { Add(x, 1.0, ""), Add(x, 1.0, "e0 e1"), Add(x, 1.0, "e2 e3"); },
         "0.6 + -0.2*e0^e1 + 0.4*e0^e1^e2^e3 + -0.2*e2^e3"},
        // The number 0 is one scalar blade with coefficient 0: zero all the same, with no inverse to seek.
        {"the number 0", [](SumOfBlades& x) { x.AssignNumber(0.0); }, "FAILED"},
    };
    for (const ExactCase& c : cases) {
        SumOfBlades x;
        c.build(x);
        for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
            EXPECT_EQ(Invert(x, type), c.expected) << c.what << ", " << TypeName(type) << " inverse";
        }
    }
}

TEST(MultivectorInverse, InverseOfTwoIsExactlyOneHalf) {
    SumOfBlades x, inverse;
    Add(x, 2.0, "");
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    ASSERT_TRUE(inverse.AssignGeometricInverse(x, SumOfBlades::RIGHT_INVERSE, result));
    ASSERT_EQ(result, SumOfBlades::INVERSE_FOUND);
    ASSERT_EQ(inverse.blades.count, 1);
    const Blade& b = *static_cast<const Blade*>(inverse.blades.head);
    EXPECT_TRUE(b.coefficient.EqualsNumber(0.5));  // 2 times the solution 1/4, normalised
    EXPECT_TRUE(inverse.IsCanonical());
}

TEST(MultivectorInverse, ImpossibleComputations) {
    SumOfBlades empty, x, target;
    Add(x, 1.0, "e1");
    Add(target, 3.0, "e2");
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    EXPECT_FALSE(target.AssignGeometricInverse(empty, SumOfBlades::RIGHT_INVERSE, result));
    EXPECT_EQ(result, SumOfBlades::INVERSE_FOUND);
    EXPECT_EQ(target.blades.count, 0);

    for (int bad : {-1, 2, 7}) {
        Add(target, 3.0, "e2");
        result = SumOfBlades::SINGULAR;
        EXPECT_FALSE(target.AssignGeometricInverse(x, static_cast<SumOfBlades::InverseType>(bad), result))
            << bad;
        EXPECT_EQ(result, SumOfBlades::INVERSE_FOUND);
        EXPECT_EQ(target.blades.count, 0);
    }

    // Inverting into the operand itself is refused, and the operand is left as it was.
    EXPECT_FALSE(x.AssignGeometricInverse(x, SumOfBlades::LEFT_INVERSE, result));
    EXPECT_EQ(Describe(x), "1*e1");
}

TEST(MultivectorInverse, SingularLeavesTheTargetEmpty) {
    SumOfBlades x, target;
    Add(x, 1.0, "no");
    Add(target, 3.0, "e2");
    SumOfBlades::InverseResult result = SumOfBlades::INVERSE_FOUND;
    ASSERT_TRUE(target.AssignGeometricInverse(x, SumOfBlades::LEFT_INVERSE, result));
    EXPECT_EQ(result, SumOfBlades::SINGULAR);
    EXPECT_EQ(target.blades.count, 0);
}

// ---- variables of the user ----

// A user variable named like a sought coefficient must stay the user's. With the variable v, the
// inverse of 2 + 0.00001 v is 1/(2 + 0.00001 v), exactly; had v been taken for a sought coefficient, it
// would have been substituted and a number such as 0.500000625 accepted.
TEST(MultivectorInverse, UserVariablesAreNeverSoughtCoefficients) {
    for (const char* name : {"__0", "__1", "_0", "\"__1x", "\"__00", "\"__-1", "0"}) {
        SumOfBlades x;
        Add(x, RationalExpression(2.0) + Var(name) * 0.00001, "");
        EXPECT_EQ(CheckExactInverse(x, SumOfBlades::RIGHT_INVERSE), "") << name;
        SumOfBlades y;
        Add(y, 2.0, "e1");
        Add(y, Var(name) * 0.00001, "e1 e2");
        EXPECT_EQ(CheckExactInverse(y, SumOfBlades::LEFT_INVERSE), "") << name;
    }
}

// Whatever a script writes, its symbolic scalars never hold a double quote: the names it can make,
// even through string literals, stay symbols of the inverse.
TEST(MultivectorInverse, ScalarsOfTheExpressionLanguageStayTheUsers) {
    const char* texts[] = {"$__0", "\"$ 0\"",
                           "\"$\x01"
                           "0\"",
                           "\"$__0\""};
    for (const char* text : texts) {
        Vantor::GeometricAlgebraEnvironment env;
        Vantor::Calculator calculator(&env, false);
        std::unique_ptr<Vantor::Evaluator> tree(calculator.Compile(text));
        ASSERT_TRUE(tree) << text;
        Vantor::MultivectorNumber number;
        ASSERT_TRUE(tree->EvaluateResult(number, env)) << text;
        ASSERT_EQ(number.multivector.blades.count, 1) << text;
        const Blade& scalar = *static_cast<const Blade*>(number.multivector.blades.head);
        SumOfBlades x;
        Add(x, RationalExpression(2.0) + scalar.coefficient * 0.00001, "");
        EXPECT_EQ(CheckExactInverse(x, SumOfBlades::RIGHT_INVERSE), "") << text;
    }
}

// ---- round trips on seeded random multivectors ----

struct Basis {
    const char* what;
    std::vector<std::string> names;
    VectorFactory make;
    std::vector<std::string> units;  // vectors of square 1
};

class RandomInverseTest : public ::testing::Test {
  protected:
    RandomInverseTest() {
        // A positive definite but non-orthogonal inner-product table.
        skew.Set("a", "a", 2.0).Set("a", "b", 0.5).Set("a", "c", 0.2);
        skew.Set("b", "b", 1.0).Set("b", "c", -0.3).Set("c", "c", 1.5);
        auto from = [this](const std::string& n) -> Vector* { return new TestSupport::TestVector(skew, n); };
        bases = {
            {"built-in e0..e3", {"e0", "e1", "e2", "e3"}, BuiltinVector, {"e0", "e1", "e2", "e3"}},
            {"built-in conformal", {"e1", "e2", "e3", "no", "ni"}, BuiltinVector, {"e1", "e2", "e3"}},
            {"non-orthogonal", {"a", "b", "c"}, from, {"b"}},
        };
    }

    // Three distinct vectors of the basis, so that every kind below has few blades.
    std::vector<std::string> PickThree(const Basis& basis, std::mt19937& rng) {
        std::vector<std::string> names = basis.names;
        std::shuffle(names.begin(), names.end(), rng);
        names.resize(3);
        return names;
    }

    double Coefficient(std::mt19937& rng) {
        double c = std::uniform_real_distribution<double>(0.25, 2.0)(rng);
        return std::uniform_int_distribution<int>(0, 1)(rng) ? c : -c;
    }

    void RandomVector(SumOfBlades& v, const Basis& basis, const std::vector<std::string>& names,
                      std::mt19937& rng) {
        v.AssignZero();
        for (const std::string& name : names) Add(v, Coefficient(rng), name, basis.make);
    }

    // A scalar (or vector) square, far enough from 0 that the inverse is well conditioned.
    bool SquareIsSafe(const SumOfBlades& v) {
        SumOfBlades square;
        double s = 0.0;
        return square.AssignGeometricProduct(v, v) && std::fabs(s = ScalarPart(square)) > 0.2;
    }

    // X of one of the kinds whose inverse lies among X's own blades: a product of one to three
    // vectors, a scalar plus a vector, or a scalar plus a bivector of three vectors.
    void RandomInvertible(SumOfBlades& x, const Basis& basis, std::mt19937& rng, std::string& kind) {
        std::vector<std::string> names = PickThree(basis, rng);
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
            case 0: {
                int factors = std::uniform_int_distribution<int>(1, 3)(rng);
                kind = "product of " + std::to_string(factors) + " vectors";
                SumOfBlades v;
                do RandomVector(v, basis, names, rng);
                while (!SquareIsSafe(v));
                x.Assign(v);
                for (int i = 1; i < factors; ++i) {
                    SumOfBlades product;
                    do RandomVector(v, basis, names, rng);
                    while (!SquareIsSafe(v));
                    ASSERT_TRUE(product.AssignGeometricProduct(x, v));
                    x.TakeBlades(product);
                }
                break;
            }
            case 1: {
                kind = "scalar plus vector";
                SumOfBlades v;
                double a = 0.0, vv = 0.0;
                do {
                    RandomVector(v, basis, names, rng);
                    a = Coefficient(rng);
                    SumOfBlades square;
                    ASSERT_TRUE(square.AssignGeometricProduct(v, v));
                    vv = ScalarPart(square);
                } while (std::fabs(a * a - vv) < 0.2);
                x.Assign(v);
                Add(x, a, "", basis.make);
                break;
            }
            default: {
                kind = "scalar plus bivector";
                SumOfBlades b;
                for (int i = 0; i < 3; ++i) {
                    Add(b, Coefficient(rng), names[i] + " " + names[(i + 1) % 3], basis.make);
                }
                // A bivector of three vectors is a blade, whose square is a number: (a + B)(a - B) is
                // a^2 - B^2, kept away from 0.
                SumOfBlades square;
                double bb = 0.0, a = 0.0;
                ASSERT_TRUE(square.AssignGeometricProduct(b, b));
                bb = ScalarPart(square);  // the product may leave a rounding residue in grade 2
                do a = Coefficient(rng);
                while (std::fabs(a * a - bb) < 0.2);
                x.Assign(b);
                Add(x, a, "", basis.make);
                break;
            }
        }
    }

    // Runs law for seeds 1..count in every basis, tracing the basis and the seed.
    void ForEachSeed(int count, const std::function<void(const Basis&, std::mt19937&)>& law) {
        for (const Basis& basis : bases) {
            for (int seed = 1; seed <= count; ++seed) {
                SCOPED_TRACE(std::string(basis.what) + ", seed " + std::to_string(seed));
                std::mt19937 rng(seed);
                law(basis, rng);
                if (HasFailure())
                    return;
            }
        }
    }

    TestSupport::TestMetric skew;
    std::vector<Basis> bases;
};

TEST_F(RandomInverseTest, InvertibleKindsRoundTripBothWays) {
    ForEachSeed(40, [&](const Basis& basis, std::mt19937& rng) {
        SumOfBlades x;
        std::string kind;
        RandomInvertible(x, basis, rng, kind);
        if (HasFatalFailure())
            return;
        SCOPED_TRACE(kind + ": " + Describe(x));
        for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
            SCOPED_TRACE(std::string(TypeName(type)) + " inverse");
            SumOfBlades inverse, product;
            SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
            ASSERT_TRUE(inverse.AssignGeometricInverse(x, type, result));
            ASSERT_EQ(result, SumOfBlades::INVERSE_FOUND);
            EXPECT_TRUE(inverse.IsCanonical());
            EXPECT_LE(inverse.blades.count, x.blades.count);
            ASSERT_TRUE(type == SumOfBlades::RIGHT_INVERSE ? product.AssignGeometricProduct(x, inverse)
                                                           : product.AssignGeometricProduct(inverse, x));
            EXPECT_LT(DistanceFromOne(product), 1e-9) << Describe(inverse);
        }
    });
}

// Gives every symbol the same value.
class SymbolsAt : public ScalarAlgebra::VariableEvaluator {
  public:
    explicit SymbolsAt(double v) : value_(v) {}
    bool GetVariableValue(const char*, double& value) override {
        value = value_;
        return true;
    }

  private:
    double value_;
};

TEST_F(RandomInverseTest, SingularAndSymbolicKinds) {
    ForEachSeed(25, [&](const Basis& basis, std::mt19937& rng) {
        std::vector<std::string> names = PickThree(basis, rng);
        SumOfBlades vector;
        RandomVector(vector, basis, names, rng);
        const double a = Coefficient(rng);
        struct {
            std::string first;
            SumOfBlades second;
        } cases[4];
        int count = 3;
        cases[0].first = "symbolic multiple of a vector";
        for (auto* it = vector.blades.head; it; it = it->next) {
            Blade scaled;
            ASSERT_TRUE(scaled.Assign(*static_cast<const Blade*>(it)));
            ASSERT_TRUE(scaled.Scale(Var("s")));
            ASSERT_TRUE(cases[0].second.AddBlade(scaled));
        }
        cases[1].first = "vector plus symbolic scalar";
        cases[1].second.Assign(vector);
        Add(cases[1].second, Var("s") + RationalExpression(a), "", basis.make);
        // (a + a e)(a - a e) = a^2 (1 - e.e) = 0 exactly for a vector e of square 1.
        cases[2].first = "a (1 + e) with e.e = 1";
        const std::string& unit =
            basis.units[std::uniform_int_distribution<size_t>(0, basis.units.size() - 1)(rng)];
        Add(cases[2].second, a, "", basis.make);
        Add(cases[2].second, a, unit, basis.make);
        if (basis.names.back() == "ni") {
            // alpha e + beta no + gamma ni with 2 beta gamma = alpha^2: a null vector, built exactly.
            const double alpha = std::uniform_int_distribution<int>(1, 3)(rng);
            const double beta = std::ldexp(1.0, std::uniform_int_distribution<int>(-2, 2)(rng));
            auto& null = cases[count++];
            null.first = "null vector";
            Add(null.second, alpha, "e1", basis.make);
            Add(null.second, beta, "no", basis.make);
            Add(null.second, alpha * alpha / (2.0 * beta), "ni", basis.make);
        }
        // The symbolic kinds have their generic inverse. Their random coefficients are no short binary
        // fractions, so the inverse's rounded coefficients are checked at a value of the symbol s.
        for (int i = 0; i < 2; ++i) {
            for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
                SCOPED_TRACE(cases[i].first + ": " + Describe(cases[i].second) + ", " + TypeName(type));
                SumOfBlades inverse;
                SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
                ASSERT_TRUE(inverse.AssignGeometricInverse(cases[i].second, type, result));
                ASSERT_EQ(result, SumOfBlades::INVERSE_FOUND);
                SymbolsAt evaluator(0.7);
                SumOfBlades x, y;
                ASSERT_TRUE(x.AssignEvaluation(evaluator, cases[i].second));
                ASSERT_TRUE(y.AssignEvaluation(evaluator, inverse));
                for (int side = 0; side < 2; ++side) {
                    SumOfBlades product;
                    ASSERT_TRUE(side == 0 ? product.AssignGeometricProduct(x, y) : product.AssignGeometricProduct(y, x));
                    EXPECT_LT(DistanceFromOne(product), 1e-9) << Describe(inverse);
                }
            }
        }
        for (int i = 2; i < count; ++i) {
            const auto& c = cases[i];
            for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
                EXPECT_EQ(Invert(c.second, type), "SINGULAR")
                    << c.first << ": " << Describe(c.second) << ", " << TypeName(type) << " inverse";
            }
        }
    });
}

// ---- the whole algebra of the argument's vectors ----

// The metrics of the searches below; each lives as long as the vectors that refer to it.
const TestSupport::TestMetric& Euclidean() {
    static const TestSupport::TestMetric m = TestSupport::TestMetric::Orthonormal(4);
    return m;
}
const TestSupport::TestMetric& Minkowski() {
    static const TestSupport::TestMetric m = TestSupport::TestMetric::Orthonormal(3).Set("e4", "e4", -1.0);
    return m;
}
// The orthonormal basis of the conformal model: e4.e4 = 1, e5.e5 = -1.
const TestSupport::TestMetric& OrthonormalConformal() {
    static const TestSupport::TestMetric m =
        TestSupport::TestMetric::Orthonormal(4).Set("e5", "e5", -1.0);
    return m;
}
const TestSupport::TestMetric& NullBasisConformal() {
    static const TestSupport::TestMetric m = TestSupport::TestMetric::Conformal();
    return m;
}
const TestSupport::TestMetric& Oblique() {
    static const TestSupport::TestMetric m = TestSupport::TestMetric::Orthonormal(4).Set("e1", "e2", 0.5);
    return m;
}
const TestSupport::TestMetric& Degenerate() {
    static const TestSupport::TestMetric m = TestSupport::TestMetric::Orthonormal(3).Set("e0", "e0", 0.0);
    return m;
}

using Build = std::function<void(SumOfBlades&)>;

// "SINGULAR", or the inverse described after checking X Y = Y X = 1 within rounding.
std::string InvertBothWays(const SumOfBlades& x) {
    std::string texts[2];
    int i = 0;
    for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
        SumOfBlades inverse, product;
        SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
        if (!inverse.AssignGeometricInverse(x, type, result))
            return "FAILED";
        if (result == SumOfBlades::SINGULAR) {
            texts[i++] = inverse.blades.count == 0 ? "SINGULAR" : "SINGULAR, not empty";
            continue;
        }
        EXPECT_TRUE(inverse.IsCanonical());
        for (int side = 0; side < 2; ++side) {
            EXPECT_TRUE(side == 0 ? product.AssignGeometricProduct(x, inverse)
                                  : product.AssignGeometricProduct(inverse, x));
            EXPECT_LT(DistanceFromOne(product), 1e-9) << Describe(inverse) << ", " << TypeName(type);
        }
        texts[i++] = Describe(inverse);
    }
    EXPECT_EQ(texts[0], texts[1]) << "left and right inverse of " << Describe(x);
    return texts[1];
}

struct AlgebraCase {
    const char* what;
    Build build;
    const char* expected;  // "" when only the round trip is checked
};

TEST(MultivectorInverse, SearchesTheWholeAlgebraOfItsVectors) {
    using TestSupport::AddBlade;
    const auto& E = Euclidean();
    const auto& C = OrthonormalConformal();
    const AlgebraCase cases[] = {
        {"1 + e1 + e2^e3", [&](SumOfBlades& x) { AddBlade(x, E, 1, ""), AddBlade(x, E, 1, "e1"), AddBlade(x, E, 1, "e2 e3"); },
         "0.2 + 0.2*e1 + 0.4*e1^e2^e3 + -0.6*e2^e3"},
        {"1 + e1^e2 + e3^e4",
         [&](SumOfBlades& x) { AddBlade(x, E, 1, ""), AddBlade(x, E, 1, "e1 e2"), AddBlade(x, E, 1, "e3 e4"); },
         "0.6 + -0.2*e1^e2 + 0.4*e1^e2^e3^e4 + -0.2*e3^e4"},
        // The wrong answer once accepted had no e1^e2^e3 blade and left 1.3e-5 in e2^e3.
        {"2 + e1 + 1e-5 e2^e3",
         [&](SumOfBlades& x) { AddBlade(x, E, 2, ""), AddBlade(x, E, 1, "e1"), AddBlade(x, E, 1e-5, "e2 e3"); },
         "0.666667 + -0.333333*e1 + 4.44444e-06*e1^e2^e3 + -5.55556e-06*e2^e3"},
        {"1e-200 e1", [&](SumOfBlades& x) { AddBlade(x, E, 1e-200, "e1"); }, "1e+200*e1"},
        {"1e200 e1", [&](SumOfBlades& x) { AddBlade(x, E, 1e200, "e1"); }, "1e-200*e1"},
        {"1e-200 (1 + e1^e2)", [&](SumOfBlades& x) { AddBlade(x, E, 1e-200, ""), AddBlade(x, E, 1e-200, "e1 e2"); },
         "5e+199 + -5e+199*e1^e2"},
        {"1 + e1 (singular in the whole algebra)", [&](SumOfBlades& x) { AddBlade(x, E, 1, ""), AddBlade(x, E, 1, "e1"); },
         "SINGULAR"},
        {"e1 + e2^e3 + e1^e2^e3 (x x~ has no inverse)",
         [&](SumOfBlades& x) { AddBlade(x, E, 1, "e1"), AddBlade(x, E, 1, "e2 e3"), AddBlade(x, E, 1, "e1 e2 e3"); },
         ""},
        {"1 + e0 in a degenerate metric", [&](SumOfBlades& x) {
             AddBlade(x, Degenerate(), 1, ""), AddBlade(x, Degenerate(), 1, "e0"); },
         "1 + -1*e0"},
        {"e0 in a degenerate metric", [&](SumOfBlades& x) { AddBlade(x, Degenerate(), 1, "e0"); }, "SINGULAR"},
        // 1 + e1 + e1^e2 with e1.e2 = 0.5: its own blades do not hold the inverse.
        {"1 + e1 + e1^e2, oblique", [&](SumOfBlades& x) {
             AddBlade(x, Oblique(), 1, ""), AddBlade(x, Oblique(), 1, "e1"), AddBlade(x, Oblique(), 1, "e1 e2"); },
         ""},
        // A motor of the conformal model in the orthonormal basis: translator (1 + 0.5 t e1 ni, with
        // ni = e4 + e5) times a rotor in the e1^e2 plane.
        {"conformal motor", [&](SumOfBlades& x) {
             SumOfBlades t, r;
             AddBlade(t, C, 1, ""), AddBlade(t, C, 0.75, "e1 e4"), AddBlade(t, C, 0.75, "e1 e5");
             AddBlade(t, C, -0.5, "e3 e4"), AddBlade(t, C, -0.5, "e3 e5");
             AddBlade(r, C, std::cos(0.3), ""), AddBlade(r, C, std::sin(0.3), "e1 e2");
             ASSERT_TRUE(x.AssignGeometricProduct(t, r));
         },
         ""},
    };
    for (const AlgebraCase& c : cases) {
        SCOPED_TRACE(c.what);
        SumOfBlades x;
        c.build(x);
        const std::string text = InvertBothWays(x);
        if (*c.expected)
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_NE(text.find('*'), std::string::npos) << text;
    }
}

// Where the search among the argument's own blades finds the inverse, it is unchanged: the blades of
// the argument in its order, not a blade more.
TEST(MultivectorInverse, OwnBladesStayFirst) {
    using TestSupport::AddBlade;
    const auto& E = Euclidean();
    SumOfBlades x;
    AddBlade(x, E, 3, ""), AddBlade(x, E, 1, "e1 e2"), AddBlade(x, E, 2, "e2 e3"), AddBlade(x, E, -1, "e1 e3");
    EXPECT_EQ(InvertBothWays(x), "0.2 + -0.0666667*e1^e2 + 0.0666667*e1^e3 + -0.133333*e2^e3");
}

// The multiplication map X e_j (right) on the whole algebra of the given vector names, computed with
// products of basis blades, and its rank by elimination with full pivoting.
int RankOfMultiplicationMap(const SumOfBlades& x, const TestSupport::TestMetric& metric,
                            const std::vector<std::string>& names, SumOfBlades::InverseType type) {
    const int k = static_cast<int>(names.size()), n = 1 << k;
    std::vector<std::string> keys;
    for (int mask = 0; mask < n; ++mask) {
        std::string blade;
        for (int i = 0; i < k; ++i) {
            if (mask & (1 << i))
                blade += (blade.empty() ? "" : " ") + names[i];
        }
        keys.push_back(blade);
    }
    std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
    for (int j = 0; j < n; ++j) {
        SumOfBlades unit, product;
        TestSupport::AddBlade(unit, metric, 1.0, keys[j]);
        EXPECT_TRUE(type == SumOfBlades::RIGHT_INVERSE ? product.AssignGeometricProduct(x, unit)
                                                       : product.AssignGeometricProduct(unit, x));
        for (int b = 0; b < n; ++b) {
            Blade basis;
            TestSupport::MakeBlade(basis, metric, 1.0, keys[b]);
            RationalExpression c;
            EXPECT_TRUE(basis.GetCoefficientIn(product, c));
            m[b][j] = c.NumberValue();
        }
    }
    double largest = 0.0;
    for (auto& row : m)
        for (double v : row) largest = std::fmax(largest, std::fabs(v));
    int rank = 0;
    std::vector<bool> usedRow(n, false), usedColumn(n, false);
    for (int step = 0; step < n; ++step) {
        int pr = -1, pc = -1;
        double best = 1e-9 * largest;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (!usedRow[r] && !usedColumn[c] && std::fabs(m[r][c]) > best)
                    best = std::fabs(m[r][c]), pr = r, pc = c;
        if (pr < 0)
            break;
        ++rank;
        usedRow[pr] = usedColumn[pc] = true;
        for (int r = 0; r < n; ++r) {
            if (usedRow[r])
                continue;
            const double f = m[r][pc] / m[pr][pc];
            for (int c = 0; c < n; ++c) m[r][c] -= f * m[pr][c];
        }
    }
    return rank;
}

struct MetricCase {
    const char* what;
    const TestSupport::TestMetric& metric;
    std::vector<std::string> names;
};

// Random multivectors on random sets of blades, with small integer coefficients so that singular ones
// occur: an inverse is found exactly when the multiplication map has full rank, and every one found
// satisfies X Y = Y X = 1.
TEST(MultivectorInverse, FoundExactlyWhenTheMultiplicationMapIsInvertible) {
    const MetricCase metrics[] = {
        {"Euclidean", Euclidean(), {"e1", "e2", "e3"}},
        {"Euclidean 4D", Euclidean(), {"e1", "e2", "e3", "e4"}},
        {"Minkowski", Minkowski(), {"e1", "e2", "e3", "e4"}},
        {"conformal", NullBasisConformal(), {"e1", "e2", "ni", "no"}},
        {"oblique", Oblique(), {"e1", "e2", "e3"}},
        {"degenerate", Degenerate(), {"e0", "e1", "e2"}},
    };
    int found = 0, singular = 0;
    for (const MetricCase& mc : metrics) {
        const int k = static_cast<int>(mc.names.size()), n = 1 << k;
        for (int seed = 1; seed <= 25; ++seed) {
            std::mt19937 rng(seed);
            SumOfBlades x;
            for (int mask = 0; mask < n; ++mask) {
                if (std::uniform_int_distribution<int>(0, 2)(rng) == 0)
                    continue;
                const int c = std::uniform_int_distribution<int>(-2, 2)(rng);
                if (c == 0)
                    continue;
                std::string blade;
                for (int i = 0; i < k; ++i) {
                    if (mask & (1 << i))
                        blade += (blade.empty() ? "" : " ") + mc.names[i];
                }
                TestSupport::AddBlade(x, mc.metric, c, blade);
            }
            if (x.blades.count == 0)
                continue;
            SCOPED_TRACE(std::string(mc.what) + ", seed " + std::to_string(seed) + ": " + Describe(x));
            for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
                SumOfBlades inverse, product;
                SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
                ASSERT_TRUE(inverse.AssignGeometricInverse(x, type, result));
                const int rank = RankOfMultiplicationMap(x, mc.metric, mc.names, type);
                if (result == SumOfBlades::SINGULAR) {
                    ++singular;
                    EXPECT_LT(rank, n) << TypeName(type);
                    EXPECT_EQ(inverse.blades.count, 0);
                    continue;
                }
                ++found;
                EXPECT_EQ(rank, n) << TypeName(type);
                for (int side = 0; side < 2; ++side) {
                    ASSERT_TRUE(side == 0 ? product.AssignGeometricProduct(x, inverse)
                                          : product.AssignGeometricProduct(inverse, x));
                    EXPECT_LT(DistanceFromOne(product), 1e-9) << TypeName(type) << ": " << Describe(inverse);
                }
            }
        }
    }
    // Both outcomes occur, so neither half of the law is checked on nothing.
    EXPECT_GT(found, 40);
    EXPECT_GT(singular, 10);
}

// General numeric multivectors with every blade of 3 to 6 vectors (up to 64 unknowns).
TEST(MultivectorInverse, GeneralMultivectorsWithEveryBlade) {
    const MetricCase metrics[] = {
        {"Euclidean 3", Euclidean(), {"e1", "e2", "e3"}},
        {"conformal 5", NullBasisConformal(), {"e1", "e2", "e3", "ni", "no"}},
        {"orthonormal conformal 5", OrthonormalConformal(), {"e1", "e2", "e3", "e4", "e5"}},
        {"oblique 4", Oblique(), {"e1", "e2", "e3", "e4"}},
    };
    for (const MetricCase& mc : metrics) {
        const int k = static_cast<int>(mc.names.size()), n = 1 << k;
        std::mt19937 rng(7);
        SumOfBlades x;
        for (int mask = 0; mask < n; ++mask) {
            std::string blade;
            for (int i = 0; i < k; ++i) {
                if (mask & (1 << i))
                    blade += (blade.empty() ? "" : " ") + mc.names[i];
            }
            TestSupport::AddBlade(x, mc.metric, std::uniform_real_distribution<double>(-1.0, 1.0)(rng), blade);
        }
        SCOPED_TRACE(mc.what);
        EXPECT_NE(InvertBothWays(x), "SINGULAR");
    }
}

// ---- symbolic coefficients ----

// Adds coefficient * (outer product of the named vectors of the metric) to m.
void AddSymbolic(SumOfBlades& m, const TestSupport::TestMetric& metric, const RationalExpression& coefficient,
                 const std::string& names) {
    Blade b;
    TestSupport::MakeBlade(b, metric, 1.0, names);
    ASSERT_TRUE(b.Scale(coefficient));
    ASSERT_TRUE(m.AddBlade(b));
}

RationalExpression Poly(std::initializer_list<std::pair<double, const char*>> terms) {
    RationalExpression r;
    for (const auto& t : terms) r = r + (*t.second ? Var(t.second) * t.first : RationalExpression(t.first));
    return r;
}

struct SymbolicCase {
    const char* what;
    Build build;
    const char* expected;  // the plain text of left and right inverse; "SINGULAR" for none
};

// The generic inverse, exact as rational functions on both sides, and as compact as written by hand.
TEST(MultivectorInverse, SymbolicCoefficientsInvertExactly) {
    const auto& E = Euclidean();
    const auto& M = Minkowski();
    const auto& C = NullBasisConformal();
    const auto& O = Oblique();
    const auto& D = Degenerate();
    const RationalExpression a = Var("a"), b = Var("b"), c = Var("c"), s = Var("s"), t = Var("t");
    const SymbolicCase cases[] = {
        {"a", [&](SumOfBlades& x) { AddSymbolic(x, E, a, ""); }, "a^(-1)"},
        {"a e1", [&](SumOfBlades& x) { AddSymbolic(x, E, a, "e1"); }, "a^(-1)*e1"},
        {"a / b", [&](SumOfBlades& x) { AddSymbolic(x, E, a / b, ""); }, "a^(-1)*b"},
        {"1 + a", [&](SumOfBlades& x) { AddSymbolic(x, E, Poly({{1, ""}, {1, "a"}}), ""); }, "(1.00)/(1.00 + a)"},
        {"a^-1 e1 (a negative power)", [&](SumOfBlades& x) { AddSymbolic(x, E, RationalExpression(1.0) / a, "e1"); },
         "a*e1"},
        {"c - s e1^e2", [&](SumOfBlades& x) { AddSymbolic(x, E, c, ""), AddSymbolic(x, E, s * -1.0, "e1 e2"); },
         "(c)/(c^2 + s^2) + (s)/(c^2 + s^2)*e1^e2"},
        {"2 + x e1", [&](SumOfBlades& x) { AddSymbolic(x, E, 2.0, ""), AddSymbolic(x, E, Var("x"), "e1"); },
         "(2.00)/(4.00 + -x^2) + (-x)/(4.00 + -x^2)*e1"},
        {"1/(1 + a) + e1 (a denominator)",
         [&](SumOfBlades& x) { AddSymbolic(x, E, RationalExpression(1.0) / Poly({{1, ""}, {1, "a"}}), ""), AddSymbolic(x, E, 1.0, "e1"); },
         "(-1.00 + -a)/(2.00*a + a^2) + (1.00 + 2.00*a + a^2)/(2.00*a + a^2)*e1"},
        {"a e1 + b e2", [&](SumOfBlades& x) { AddSymbolic(x, E, a, "e1"), AddSymbolic(x, E, b, "e2"); },
         "(a)/(a^2 + b^2)*e1 + (b)/(a^2 + b^2)*e2"},
        {"rotor a + b e1^e2 + c e2^e3 + d e3^e1",
         [&](SumOfBlades& x) {
             AddSymbolic(x, E, a, ""), AddSymbolic(x, E, b, "e1 e2"), AddSymbolic(x, E, c, "e2 e3");
             AddSymbolic(x, E, Var("d"), "e3 e1");
         },
         "(a)/(a^2 + b^2 + c^2 + d^2) + (-b)/(a^2 + b^2 + c^2 + d^2)*e1^e2 + (d)/(a^2 + b^2 + c^2 + d^2)*e1^e3 + "
         "(-c)/(a^2 + b^2 + c^2 + d^2)*e2^e3"},
        // Outside its own blades, as 1 + e1 + e2^e3: the whole algebra of e1, e2, e3.
        {"1 + a e1 + e2^e3", [&](SumOfBlades& x) { AddSymbolic(x, E, 1.0, ""), AddSymbolic(x, E, a, "e1"), AddSymbolic(x, E, 1.0, "e2 e3"); },
         ""},
        {"1 + a e1 + e2^e3 + e1^e2^e4: the whole algebra of 4 vectors",
         [&](SumOfBlades& x) {
             AddSymbolic(x, E, 1.0, ""), AddSymbolic(x, E, a, "e1"), AddSymbolic(x, E, 1.0, "e2 e3");
             AddSymbolic(x, E, 1.0, "e1 e2 e4");
         },
         ""},
        {"a e4 with e4.e4 = -1", [&](SumOfBlades& x) { AddSymbolic(x, M, a, "e4"); }, "-a^(-1)*e4"},
        {"translator 1 + 0.5 t e1^ni", [&](SumOfBlades& x) { AddSymbolic(x, C, 1.0, ""), AddSymbolic(x, C, t * 0.5, "e1 ni"); },
         "1.00 + -0.50*t*e1^ni"},
        {"a e1 + e2, e1.e2 = 0.5", [&](SumOfBlades& x) { AddSymbolic(x, O, a, "e1"), AddSymbolic(x, O, 1.0, "e2"); }, ""},
        {"1 + a e0 with e0.e0 = 0", [&](SumOfBlades& x) { AddSymbolic(x, D, 1.0, ""), AddSymbolic(x, D, a, "e0"); },
         "1.00 + -a*e0"},
        // Singular for every value of the symbols: no inverse, as for numbers.
        {"a (1 + e1)", [&](SumOfBlades& x) { AddSymbolic(x, E, a, ""), AddSymbolic(x, E, a, "e1"); }, "SINGULAR"},
        {"a e0 with e0.e0 = 0", [&](SumOfBlades& x) { AddSymbolic(x, D, a, "e0"); }, "SINGULAR"},
        {"a no + b no^e1 (no null)", [&](SumOfBlades& x) { AddSymbolic(x, C, a, "no"), AddSymbolic(x, C, b, "e1 no"); },
         "SINGULAR"},
    };
    for (const SymbolicCase& k : cases) {
        SCOPED_TRACE(k.what);
        SumOfBlades x;
        k.build(x);
        for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
            std::string text;
            const std::string failure = CheckExactInverse(x, type, &text);
            if (std::string(k.expected) == "SINGULAR") {
                EXPECT_EQ(failure, "SINGULAR") << TypeName(type);
                continue;
            }
            EXPECT_EQ(failure, "") << TypeName(type) << ": " << text;
            if (*k.expected) {
                EXPECT_EQ(text, k.expected) << TypeName(type);
            }
        }
    }
}

// Random multivectors of a few blades of three vectors, each coefficient a small integer, a symbol
// times one, or a symbol plus one: every inverse found is exact on both sides (X Y - 1 and Y X - 1
// structurally zero), and every one reported singular has a singular multiplication map at a point.
TEST(MultivectorInverse, RandomSymbolicMultivectors) {
    const MetricCase metrics[] = {
        {"Euclidean", Euclidean(), {"e1", "e2", "e3"}},
        {"Minkowski", Minkowski(), {"e1", "e2", "e4"}},
        {"conformal", NullBasisConformal(), {"e1", "ni", "no"}},
        {"oblique", Oblique(), {"e1", "e2", "e3"}},
        {"degenerate", Degenerate(), {"e0", "e1", "e2"}},
    };
    int found = 0, singular = 0;
    for (const MetricCase& mc : metrics) {
        const int k = static_cast<int>(mc.names.size()), n = 1 << k;
        for (int seed = 1; seed <= 20; ++seed) {
            std::mt19937 rng(seed);
            SumOfBlades x;
            const int blades = std::uniform_int_distribution<int>(1, 4)(rng);
            bool symbolic = false;
            for (int i = 0; i < blades; ++i) {
                const int mask = std::uniform_int_distribution<int>(0, n - 1)(rng);
                std::string blade;
                for (int v = 0; v < k; ++v) {
                    if (mask & (1 << v))
                        blade += (blade.empty() ? "" : " ") + mc.names[v];
                }
                const double number = std::uniform_int_distribution<int>(1, 3)(rng) *
                                      (std::uniform_int_distribution<int>(0, 1)(rng) ? 1.0 : -1.0);
                const char* symbol = std::uniform_int_distribution<int>(0, 1)(rng) ? "a" : "b";
                const int form = std::uniform_int_distribution<int>(0, 2)(rng);
                symbolic = symbolic || form > 0;
                AddSymbolic(x, mc.metric,
                            form == 0 ? RationalExpression(number)
                            : form == 1 ? Var(symbol) * number
                                        : Var(symbol) + RationalExpression(number),
                            blade);
            }
            if (!symbolic)
                AddSymbolic(x, mc.metric, Var("a"), "");
            x.RemoveZeroBlades();
            if (x.blades.count == 0)
                continue;
            SCOPED_TRACE(std::string(mc.what) + ", seed " + std::to_string(seed) + ": " + TestSupport::Plain(x));
            SymbolsAt point(0.6180339887);
            SumOfBlades atPoint;
            ASSERT_TRUE(atPoint.AssignEvaluation(point, x));
            for (auto type : {SumOfBlades::LEFT_INVERSE, SumOfBlades::RIGHT_INVERSE}) {
                std::string text;
                const std::string failure = CheckExactInverse(x, type, &text);
                if (failure == "SINGULAR") {
                    ++singular;
                    EXPECT_LT(RankOfMultiplicationMap(atPoint, mc.metric, mc.names, type), n) << TypeName(type);
                    continue;
                }
                ++found;
                EXPECT_EQ(failure, "") << TypeName(type) << ": " << text;
            }
        }
    }
    // Both outcomes occur, so neither half of the law is checked on nothing.
    EXPECT_GT(found, 100);
    EXPECT_GT(singular, 4);
}

// The product tables of non-orthogonal metrics are cached per metric and shared with the products:
// inverses in more metrics than the cache holds, in turn and again, each with its own inner products.
TEST(MultivectorInverse, CachedTablesOfObliqueMetricsStayTheirOwn) {
    std::vector<TestSupport::TestMetric> metrics;
    for (int i = 1; i <= 12; ++i)
        metrics.push_back(TestSupport::TestMetric::Orthonormal(4).Set("e1", "e2", 0.0625 * i).Set("e2", "e3", -0.125));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 12; ++i) {
            const auto& metric = metrics[static_cast<std::size_t>(round == 0 ? i : 11 - i)];
            SumOfBlades x;
            // Every blade of e1, e2, e3, e4: the whole-algebra search on the metric's table.
            for (int mask = 0; mask < 16; ++mask) {
                std::string blade;
                for (int v = 0; v < 4; ++v) {
                    if (mask & (1 << v))
                        blade += (blade.empty() ? "" : " ") + std::string("e") + std::to_string(v + 1);
                }
                TestSupport::AddBlade(x, metric, 1.0 + 0.25 * ((mask * 7 + i) % 5), blade);
            }
            SCOPED_TRACE("metric " + std::to_string(i) + ", round " + std::to_string(round));
            EXPECT_NE(InvertBothWays(x), "SINGULAR");
        }
    }
}

// The exact results round to the nearest double only at the end: the inverse of k + a e1 is
// (k - a e1)/(k^2 - a^2), whose constant k^2 (up to 106 bits exactly) must be the double k * k.
TEST(MultivectorInverse, SymbolicResultsRoundToTheNearestDouble) {
    std::mt19937 rng(5);
    std::vector<double> ks = {3.0, 0.1, 1.0 / 3.0, 1e-5, 123456.789, 1.0 + std::ldexp(1.0, -52)};
    for (int i = 0; i < 200; ++i) ks.push_back(std::uniform_real_distribution<double>(0.5, 4.0)(rng));
    for (double k : ks) {
        SumOfBlades x, inverse;
        Add(x, k, "");
        Add(x, Var("a"), "e1");
        SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
        ASSERT_TRUE(inverse.AssignGeometricInverse(x, SumOfBlades::RIGHT_INVERSE, result)) << k;
        ASSERT_EQ(result, SumOfBlades::INVERSE_FOUND) << k;
        const Blade& scalar = *static_cast<const Blade*>(inverse.blades.head);
        ASSERT_EQ(scalar.Grade(), 0);
        const auto& den = scalar.coefficient.denominator;
        ASSERT_EQ(den.terms.count, 2) << k;
        const auto* constant = static_cast<const ScalarAlgebra::Expression::Term*>(den.terms.head);
        ASSERT_EQ(constant->variables.count, 0) << k;
        EXPECT_EQ(constant->coefficient, k * k) << std::hexfloat << k;
    }
}

}  // namespace
