// Unit tests of the toolbox at the geometry level: the complement of a degenerate basis blade by
// blade, the dual's dependence on the basis order, outcomes of exp/log/sqrt, substitution with
// denominators, chop, and the printing options the toolbox's text forms use.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/multivector_toolbox.h"
#include "support/multivector_text.h"
#include "support/test_vectors.h"

using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::ToolboxOutcome;
using GeometricAlgebra::Vector;
using ScalarAlgebra::RationalExpression;
using TestSupport::Parse;
using TestSupport::Plain;
using TestSupport::TestMetric;
using TestSupport::TestVector;
using TestSupport::VectorFactory;

namespace {

// Holds a basis as a list of heap-allocated vectors, in the order the names are given; that order
// fixes the sign of the pseudoscalar and so of a dual. The destructor deletes the vectors, so the
// list must stay their only owner, and copying is forbidden.
struct Basis {
    explicit Basis(const TestMetric& m, const std::vector<std::string>& names) : metric(m) {
        // Inserting after the tail keeps the order of the names. The vectors are made from the
        // member metric, already initialized at this point, and not from the argument, which may
        // be a temporary such as the result of Degenerate().
        for (const std::string& name : names) vectors.InsertAfter(new TestVector(metric, name), vectors.tail);
    }
    Basis(const Basis&) = delete;
    Basis& operator=(const Basis&) = delete;
    ~Basis() { vectors.RemoveAll(true); }
    // The returned function captures this object by pointer and must not outlive it. It makes a
    // new vector on each call, so parsed blades do not share vectors with the basis list.
    VectorFactory Factory() const {
        return [this](const std::string& n) -> Vector* { return new TestVector(metric, n); };
    }
    TestMetric metric;
    Utilities::List vectors;
};

// e0 squares to 0, so e0^e1^e2 squares to 0 as well and has no inverse. A dual in this basis
// cannot be a division by the pseudoscalar.
TestMetric Degenerate() {
    TestMetric m;
    m.Set("e0", "e0", 0).Set("e1", "e1", 1).Set("e2", "e2", 1);
    return m;
}

// Turns a result or a refusal into one string, so a single comparison checks both the outcome and
// the value. The operations take their result first, which is why r precedes x in the call.
std::string Apply(ToolboxOutcome (*f)(SumOfBlades&, const SumOfBlades&, const Utilities::List&), const Basis& basis,
                  const std::string& text) {
    SumOfBlades x, r;
    Parse(x, text, basis.Factory());
    ToolboxOutcome outcome = f(r, x, basis.vectors);
    return outcome == ToolboxOutcome::OK ? Plain(r) : "<outcome " + std::to_string(static_cast<int>(outcome)) + ">";
}

// The expected signs follow from x ^ dual(x) = e0^e1^e2. For e1 the dual is -e0^e2, because
// e1^e0^e2 is one exchange away from the basis order. The last row checks linearity over mixed
// grades: 3*e1 gives -3*e0^e2, and 2*e0^e2 gives -2*e1.
TEST(ToolboxDual, ComplementOfEveryBasisBladeOfADegenerateBasis) {
    Basis basis(Degenerate(), {"e0", "e1", "e2"});
    struct Case {
        const char* blade;
        const char* dual;
    } cases[] = {
        {"1", "e0^e1^e2"},     {"e0", "e1^e2"},  {"e1", "-e0^e2"}, {"e2", "e0^e1"},
        {"e0^e1", "e2"},       {"e0^e2", "-e1"}, {"e1^e2", "e0"},  {"e0^e1^e2", "1.00"},
        {"3*e1 + 2*e0^e2", "-3.00*e0^e2 + -2.00*e1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(GeometricAlgebra::AssignDual, basis, c.blade), c.dual) << c.blade;
        // The undual is the left complement, so it takes every image back exactly.
        SumOfBlades x, d, back;
        Parse(x, c.blade, basis.Factory());
        // ASSERT rather than EXPECT: the undual reads d, which means nothing if the dual was
        // refused.
        ASSERT_EQ(GeometricAlgebra::AssignDual(d, x, basis.vectors), ToolboxOutcome::OK);
        ASSERT_EQ(GeometricAlgebra::AssignUndual(back, d, basis.vectors), ToolboxOutcome::OK);
        EXPECT_EQ(Plain(back), Plain(x)) << c.blade;
    }
}

// With an invertible pseudoscalar the dual is x times its inverse, not the complement of the
// degenerate case: the complement rule would give e3 the dual +e1^e2 in the forward basis, where
// the inverse gives the opposite sign.
TEST(ToolboxDual, FollowsTheOrderOfTheBasisAndRefusesForeignVectors) {
    TestMetric euclidean = TestMetric::Orthonormal(3);
    Basis forward(euclidean, {"e1", "e2", "e3"});
    Basis swapped(euclidean, {"e2", "e1", "e3"});
    // e3 (e1^e2^e3)^-1 = -e3 e1 e2 e3 = -e1^e2; with e2 first the pseudoscalar changes sign.
    EXPECT_EQ(Apply(GeometricAlgebra::AssignDual, forward, "e3"), "-e1^e2");
    EXPECT_EQ(Apply(GeometricAlgebra::AssignDual, swapped, "e3"), "e1^e2");
    Basis small(euclidean, {"e1", "e2"});
    EXPECT_EQ(Apply(GeometricAlgebra::AssignDual, small, "e3"),
              "<outcome " + std::to_string(static_cast<int>(ToolboxOutcome::NOT_IN_BASIS)) + ">");
    // e1 is not in an empty basis either, so this also fixes which outcome wins: NO_BASIS comes
    // before NOT_IN_BASIS.
    Basis none(euclidean, {});
    EXPECT_EQ(Apply(GeometricAlgebra::AssignDual, none, "e1"),
              "<outcome " + std::to_string(static_cast<int>(ToolboxOutcome::NO_BASIS)) + ">");
}

TEST(ToolboxExp, OutcomesOfSymbolsAndShapes) {
    Basis basis(TestMetric::Conformal(), {"e1", "e2", "e3", "no", "ni"});
    auto make = basis.Factory();
    SumOfBlades x, r;
    // a e1^ni squares to 0: the symbol stays, exp is 1 + x.
    Parse(x, "e1^ni", make);
    RationalExpression a;
    a.numerator.AssignVariable("a");
    ASSERT_TRUE(x.Scale(a));
    ASSERT_EQ(GeometricAlgebra::AssignExp(r, x), ToolboxOutcome::OK);
    EXPECT_EQ(Plain(r), "1.00 + a*e1^ni");
    // a e1^e2 squares to -a^2: cos and sin of a symbol are needed.
    Parse(x, "e1^e2", make);
    ASSERT_TRUE(x.Scale(a));
    EXPECT_EQ(GeometricAlgebra::AssignExp(r, x), ToolboxOutcome::TRANSCENDENTAL_SYMBOL);
    EXPECT_EQ(GeometricAlgebra::AssignLog(r, x), ToolboxOutcome::NEEDS_NUMBERS);
    // The reverse product tells the versor rows apart: 2 + e1^e2 gives 4 + 1 = 5, while 1 + e1^ni
    // gives 1. So does -1 + e1^ni, but its scalar part is negative and no single logarithm stands
    // out. Zero shares the outcome of negative scalars.
    struct Case {
        const char* text;
        ToolboxOutcome log;
    } cases[] = {
        {"e1", ToolboxOutcome::NOT_A_VERSOR},
        {"2 + e1^e2", ToolboxOutcome::NOT_A_VERSOR},
        {"-1 + e1^ni", ToolboxOutcome::NO_UNIQUE_LOGARITHM},
        {"-2", ToolboxOutcome::NEGATIVE_SCALAR},
        {"0", ToolboxOutcome::NEGATIVE_SCALAR},
        {"1 + e1^ni", ToolboxOutcome::OK},
    };
    for (const Case& c : cases) {
        Parse(x, c.text, make);
        EXPECT_EQ(GeometricAlgebra::AssignLog(r, x), c.log) << c.text;
    }
    // With B = e1^ni and B squared 0, the series stop after the linear term: the logarithm of 1 +
    // B is B, and the root is 1 + B/2, since (1 + B/2)(1 + B/2) = 1 + B.
    Parse(x, "1 + e1^ni", make);
    ASSERT_EQ(GeometricAlgebra::AssignLog(r, x), ToolboxOutcome::OK);
    EXPECT_EQ(Plain(r), "e1^ni");
    ASSERT_EQ(GeometricAlgebra::AssignSqrt(r, x), ToolboxOutcome::OK);
    EXPECT_EQ(Plain(r), "1.00 + 0.50*e1^ni");
}

// Knows the symbol a alone and answers null for others, which leaves them standing in the result.
// The pointer it returns leads into this object, so a test can change value between two
// substitutions.
class Values : public GeometricAlgebra::SymbolValues {
  public:
    const RationalExpression* ValueOf(const char* name) const override {
        return std::string(name) == "a" ? &value : nullptr;
    }
    RationalExpression value;
};

TEST(ToolboxSubstitution, DenominatorsAndUnknownSymbols) {
    // (b + a) / a, written with a one-term denominator.
    RationalExpression x;
    x.numerator.AssignVariable("a");
    RationalExpression b;
    b.numerator.AssignVariable("b");
    x = x + b;
    // The denominator is set after the sum is formed, so the addition has no denominators to
    // combine and the expression is exactly (a + b) over a.
    x.denominator.AssignVariable("a");
    Values values;
    RationalExpression r;
    // With a = 2 the expression is (2 + b) / 2, that is 1 + 0.5*b; b has no value and stays a
    // symbol.
    values.value = 2.0;
    ASSERT_TRUE(GeometricAlgebra::SubstituteScalar(r, x, values));
    char text[256];
    ASSERT_TRUE(r.Print(text, sizeof text, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_STREQ(text, "1.00 + 0.50*b");
    values.value = 0.0;
    EXPECT_FALSE(GeometricAlgebra::SubstituteScalar(r, x, values)) << "the denominator a became 0";
}

TEST(ToolboxChop, DropsSmallNumbersAndKeepsSymbols) {
    Basis basis(TestMetric::Orthonormal(3), {"e1", "e2", "e3"});
    SumOfBlades x, r;
    Parse(x, "1 + 1e-13*e1 + -1e-13*e2 + 0.5*e3", basis.Factory());
    // Magnitudes are compared, so 1e-13 goes with either sign. The second threshold, 0.75, shows
    // that the limit is the argument: 0.5 now goes too and 1 stays.
    ASSERT_TRUE(GeometricAlgebra::AssignChopped(r, x, 1e-12));
    EXPECT_EQ(Plain(r), "1.00 + 0.50*e3");
    ASSERT_TRUE(GeometricAlgebra::AssignChopped(r, x, 0.75));
    EXPECT_EQ(Plain(r), "1.00");
}

// The norm of a tiny or huge multivector is that of a copy scaled to coefficients near 1: the square
// of 1e-200 underflows to 0, that of 1e200 overflows, and neither is the norm.
TEST(ToolboxNorm, TinyAndHugeMultivectorsHaveTheirNormAndNormalize) {
    Basis basis(TestMetric::Orthonormal(3), {"e1", "e2", "e3"});
    // At 1e-160 the squares are not yet 0 but subnormal, with few digits left. At DBL_TRUE_MIN the
    // coefficients are 3 and 4 of the smallest steps and the norm is 5 of them, still exact.
    // DBL_MAX / 8 keeps the norm, 5/8 of DBL_MAX, finite.
    const double scales[] = {1.0, 0.1, 1e-160, 1e-200, 1e-300, DBL_MIN, DBL_TRUE_MIN, 1e160, 1e200, 1e300, DBL_MAX / 8};
    for (double scale : scales) {
        SumOfBlades x, norm, unit;
        Parse(x, "3*e1 + 4*e2", basis.Factory());
        ASSERT_TRUE(x.Scale(RationalExpression(scale)));
        ASSERT_EQ(GeometricAlgebra::AssignNorm(norm, x), ToolboxOutcome::OK) << scale;
        double n = 0.0;
        ASSERT_TRUE(norm.GetNumber(n));
        // The error is measured relative to the expected norm 5 * scale, since no absolute
        // tolerance would suit scales from DBL_TRUE_MIN to DBL_MAX / 8.
        EXPECT_NEAR(n / (5 * scale), 1.0, 4 * DBL_EPSILON) << scale;
        ASSERT_EQ(GeometricAlgebra::AssignNormalized(unit, x), ToolboxOutcome::OK) << scale;
        EXPECT_EQ(Plain(unit), "0.60*e1 + 0.80*e2") << scale;
    }
    // Scaling x by a power of two scales its norm by it exactly and leaves x over its norm as it is,
    // digit for digit, so within the range the results are those of the formula as it stands.
    SumOfBlades x, reference;
    Parse(x, "0.3*e1 + 0.7*e2 + 1.9*e1^e2 + 0.01*e3", basis.Factory());
    double n = 0.0;
    ASSERT_EQ(GeometricAlgebra::AssignNorm(reference, x), ToolboxOutcome::OK);
    ASSERT_TRUE(reference.GetNumber(n));
    SumOfBlades unit;
    ASSERT_EQ(GeometricAlgebra::AssignNormalized(unit, x), ToolboxOutcome::OK);
    // At 600 and 1000 in either direction the squares leave the range, while the coefficients
    // themselves stay normal numbers: the smallest, 0.01 * 2^-1000, is about 2^-1007, above
    // DBL_MIN at 2^-1022. Scaling therefore loses no bits, and exact comparison is justified.
    for (int power : {-1000, -600, -7, 1, 9, 600, 1000}) {
        SumOfBlades y, norm, yUnit;
        ASSERT_TRUE(y.Assign(x) && y.Scale(RationalExpression(std::ldexp(1.0, power))));
        ASSERT_EQ(GeometricAlgebra::AssignNorm(norm, y), ToolboxOutcome::OK) << power;
        double m = 0.0;
        ASSERT_TRUE(norm.GetNumber(m));
        EXPECT_EQ(m, std::ldexp(n, power)) << power;
        ASSERT_EQ(GeometricAlgebra::AssignNormalized(yUnit, y), ToolboxOutcome::OK) << power;
        // The loop below ends with the shorter list, so without this check a missing blade would
        // go unnoticed.
        ASSERT_EQ(yUnit.blades.count, unit.blades.count);
        // The blades are paired by position, which needs both sums to hold them in the same order.
        for (const Utilities::List::Item *a = yUnit.blades.head, *b = unit.blades.head; a && b; a = a->next, b = b->next) {
            double ca = 0.0, cb = 0.0;
            ASSERT_TRUE(static_cast<const GeometricAlgebra::Blade*>(a)->coefficient.GetNumber(ca));
            ASSERT_TRUE(static_cast<const GeometricAlgebra::Blade*>(b)->coefficient.GetNumber(cb));
            EXPECT_EQ(ca, cb) << power;
        }
    }
}

TEST(ToolboxNorm, PastTheRangeZeroAndSymbols) {
    Basis basis(TestMetric::Orthonormal(3), {"e1", "e2", "e3"});
    struct Case {
        const char* text;
        double scale;
        ToolboxOutcome norm, normalize;
        const char* unit;
    } cases[] = {
        // sqrt(2) * DBL_MAX is no double, but x over it is.
        {"e1 + e2", DBL_MAX, ToolboxOutcome::NOT_FINITE, ToolboxOutcome::OK, "0.71*e1 + 0.71*e2"},
        {"e1 + e2", 0.0, ToolboxOutcome::OK, ToolboxOutcome::ZERO_NORM, ""},
    };
    for (const Case& c : cases) {
        SumOfBlades x, norm, unit;
        Parse(x, c.text, basis.Factory());
        ASSERT_TRUE(x.Scale(RationalExpression(c.scale)));
        EXPECT_EQ(GeometricAlgebra::AssignNorm(norm, x), c.norm) << c.text << " " << c.scale;
        EXPECT_EQ(GeometricAlgebra::AssignNormalized(unit, x), c.normalize) << c.text << " " << c.scale;
        // The unit text is compared only after success; the empty string in the zero row is a
        // filler.
        if (c.normalize == ToolboxOutcome::OK) {
            EXPECT_EQ(Plain(unit), c.unit) << c.text << " " << c.scale;
        }
    }
    // A symbolic coefficient is left as it is: its norm needs numbers.
    RationalExpression a;
    a.numerator.AssignVariable("a");
    // A numeric factor beside the symbol must not change the answer: 3*a is as symbolic as a.
    for (double scale : {1.0, 3.0}) {
        SumOfBlades x, r;
        Parse(x, "e1 + e2", basis.Factory());
        ASSERT_TRUE(x.Scale(a) && x.Scale(RationalExpression(scale)));
        EXPECT_EQ(GeometricAlgebra::AssignNorm(r, x), ToolboxOutcome::NEEDS_NUMBERS) << scale;
        EXPECT_EQ(GeometricAlgebra::AssignNormalized(r, x), ToolboxOutcome::NEEDS_NUMBERS) << scale;
    }
}

// The options are shared state that other tests' expected texts depend on, so saved must be a
// copy, not a second reference. The loop uses EXPECT because a failing ASSERT would leave the test
// before the options are restored.
TEST(PrintOptions, DigitsExactNumbersAndSymbolMarks) {
    ScalarAlgebra::PrintOptions& options = ScalarAlgebra::CurrentPrintOptions();
    const ScalarAlgebra::PrintOptions saved = options;
    // A failed print becomes a text that matches no row, because ASSERT cannot be used in a
    // function that returns a value.
    auto print = [](double c, const char* variable, ScalarAlgebra::PrintMode mode) {
        RationalExpression x(c);
        if (variable) {
            RationalExpression v;
            v.numerator.AssignVariable(variable);
            x = x * v;
        }
        char text[512];
        return x.Print(text, sizeof text, mode) ? std::string(text) : std::string("<failed>");
    };
    // With digits at -1 each mode keeps its own default: 1/3 is 0.33 in plain text and 0.333333 in
    // LaTeX. With 0 digits the exact tie 2.5 goes to the even 2. Exact digits give the short form
    // that identifies the double, without an exponent even for 1e-5 and 1e20. Symbol marks show in
    // plain text, and the LaTeX row stays unmarked.
    struct Case {
        int digits;
        bool marks;
        double value;
        const char* variable;
        ScalarAlgebra::PrintMode mode;
        const char* text;
    } cases[] = {
        {-1, false, 1.0 / 3, nullptr, ScalarAlgebra::PRINT_PLAIN, "0.33"},
        {-1, false, 1.0 / 3, nullptr, ScalarAlgebra::PRINT_LATEX, "0.333333"},
        {-1, false, 2.5, "a", ScalarAlgebra::PRINT_PLAIN, "2.50*a"},
        {4, false, 1.0 / 3, nullptr, ScalarAlgebra::PRINT_PLAIN, "0.3333"},
        {4, false, 0.5, nullptr, ScalarAlgebra::PRINT_LATEX, "0.5"},
        {0, false, 2.5, nullptr, ScalarAlgebra::PRINT_PLAIN, "2"},
        {ScalarAlgebra::PrintOptions::kExactDigits, false, 0.1, nullptr, ScalarAlgebra::PRINT_PLAIN, "0.1"},
        {ScalarAlgebra::PrintOptions::kExactDigits, false, 1.0 / 3, nullptr, ScalarAlgebra::PRINT_PLAIN,
         "0.3333333333333333"},
        {ScalarAlgebra::PrintOptions::kExactDigits, false, 1e-5, nullptr, ScalarAlgebra::PRINT_PLAIN, "0.00001"},
        {ScalarAlgebra::PrintOptions::kExactDigits, false, 1e20, nullptr, ScalarAlgebra::PRINT_PLAIN,
         "100000000000000000000"},
        {ScalarAlgebra::PrintOptions::kExactDigits, false, -3, nullptr, ScalarAlgebra::PRINT_PLAIN, "-3"},
        {ScalarAlgebra::PrintOptions::kExactDigits, true, 2.5, "a", ScalarAlgebra::PRINT_PLAIN, "2.5*$a"},
        {-1, true, 1, "ab", ScalarAlgebra::PRINT_LATEX, "a_{b}"},
    };
    for (const Case& c : cases) {
        options.digits = c.digits;
        options.markSymbols = c.marks;
        EXPECT_EQ(print(c.value, c.variable, c.mode), c.text) << c.digits << " " << c.value;
    }
    options = saved;
    // Printing once more proves that the restored settings are in force.
    EXPECT_EQ(print(1.0 / 3, nullptr, ScalarAlgebra::PRINT_PLAIN), "0.33");
}

}  // namespace
