// Unit tests of the outer and inner products of blades and multivectors (built-in and non-orthogonal
// metrics), the bar of blades and multivectors, grade parts, coefficients and the square magnitude.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/builtin_vectors.h"
#include "geometry/composite_vector.h"
#include "geometry/sum_of_blades.h"
#include "support/multivector_text.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::CompositeVector;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;
using ScalarAlgebra::RationalExpression;
using TestSupport::BuiltinVector;
using TestSupport::Describe;
using TestSupport::Parse;
using TestSupport::ParseBlade;
using TestSupport::Plain;
using TestSupport::VectorFactory;

namespace {

enum Op { OUTER, INNER, OUTER_VECTOR, VECTOR_INNER, INNER_VECTOR, BLADE_INNER };

const char* OpName(Op op) {
    static const char* names[] = {"^", ".", "v^", "v.", ".v", "blade."};
    return names[op];
}

// Every overload: vector operands are single names, blade operands single blades.
bool Apply(Op op, SumOfBlades& r, const std::string& a, const std::string& b, const VectorFactory& make) {
    SumOfBlades x, y;
    Blade ba, bb;
    std::unique_ptr<Vector> v;
    switch (op) {
        case OUTER:
            Parse(x, a, make);
            Parse(y, b, make);
            return r.AssignOuterProduct(x, y);
        case INNER:
            Parse(x, a, make);
            Parse(y, b, make);
            return r.AssignInnerProduct(x, y);
        case OUTER_VECTOR:
            v.reset(make(a));
            Parse(y, b, make);
            return r.AssignOuterProduct(*v, y);
        case VECTOR_INNER:
            v.reset(make(a));
            Parse(y, b, make);
            return r.AssignInnerProduct(*v, y);
        case INNER_VECTOR:
            Parse(x, a, make);
            v.reset(make(b));
            return r.AssignInnerProduct(x, *v);
        case BLADE_INNER:
            ParseBlade(ba, a, make);
            ParseBlade(bb, b, make);
            return r.AssignInnerProduct(ba, bb);
    }
    return false;
}

struct ProductCase {
    Op op;
    const char* a;
    const char* b;
    const char* expected;
};

const ProductCase kBuiltinCases[] = {
    // Outer products.
    {OUTER, "e1", "e1", "0"},
    {OUTER, "e2", "e1", "-1*e1^e2"},
    {OUTER, "1*e1 + 1*e2", "1*e1 + -1*e2", "-2*e1^e2"},
    {OUTER, "2", "3*e1", "6*e1"},
    {OUTER, "2 + 1*e1", "3 + 1*e2", "6 + 3*e1 + 1*e1^e2 + 2*e2"},
    {OUTER, "e1^e2", "e3^no", "1*e1^e2^e3^no"},
    {OUTER, "no^e1", "ni", "1*e1^ni^no"},
    {OUTER, "e1^e2", "e2^e3", "0"},
    {OUTER, "0", "e1", "0"},
    {OUTER_VECTOR, "e2", "1 + 1*e1 + 1*e2 + 1*e1^e3", "-1*e1^e2 + -1*e1^e2^e3 + 1*e2"},
    {OUTER_VECTOR, "ni", "no", "1*ni^no"},
    // Inner products: scalars multiply.
    {INNER, "e1", "e1", "1"},
    {INNER, "e1", "e2", "0"},
    {INNER, "no", "ni", "-1"},
    {INNER, "no", "no", "0"},
    {INNER, "2", "e1", "2*e1"},
    {INNER, "e1", "3", "3*e1"},
    {INNER, "2", "3", "6"},
    // Vector with blade, both ways round.
    {INNER, "e1", "e1^e2", "1*e2"},
    {INNER, "e2", "e1^e2", "-1*e1"},
    {INNER, "e1^e2", "e2", "1*e1"},
    {INNER, "e1^e2", "e1", "-1*e2"},
    {INNER, "e1", "e1^e2^e3", "1*e2^e3"},
    {INNER, "e1^e2^e3", "e2", "-1*e1^e3"},
    {INNER, "ni", "e1^no", "1*e1"},
    {INNER, "no", "ni^no", "-1*no"},
    {INNER, "ni^no", "no", "1*no"},
    // Blade with blade: left contraction when the left grade is not larger, right otherwise.
    {INNER, "e1^e2", "e1^e2", "-1"},
    {INNER, "e1^e2^e3", "e2^e3", "-1*e1"},
    {INNER, "e2^e3", "e1^e2^e3", "-1*e1"},
    {INNER, "e1^e2", "e1^e2^e3", "-1*e3"},
    {INNER, "ni^no", "ni^no", "1"},
    {INNER, "e1^no", "e1^ni", "1"},
    {INNER, "e1^e2", "e3", "0"},
    {INNER, "2*e1^e2", "3*e2", "6*e1"},
    {INNER, "2*e1", "3*e1^e2", "6*e2"},
    {INNER, "1 + 1*e1 + 1*e1^e2", "1*e1 + 1*e2", "1 + 2*e1"},  // the e2 terms cancel,
    {VECTOR_INNER, "e1", "2 + 1*e1 + 1*e1^e2 + 1*e2", "1 + 2*e1 + 1*e2"},
    {INNER_VECTOR, "2 + 1*e1 + 1*e1^e2 + 1*e2", "e2", "1 + 1*e1 + 2*e2"},
    {INNER_VECTOR, "3", "e1", "3*e1"},  // a scalar blade multiplies, without the sign of even grades
    {BLADE_INNER, "2*e1^e2^e3", "3*e2^e3", "-6*e1"},
    {BLADE_INNER, "2*e1^e2", "3", "6*e1^e2"},
    {BLADE_INNER, "3", "2*e1^e2", "6*e1^e2"},
    {BLADE_INNER, "e1", "e2^e1", "-1*e2"},
};

TEST(OuterInnerProductsTest, BuiltinBasisTable) {
    for (const auto& c : kBuiltinCases) {
        SumOfBlades r;
        ASSERT_TRUE(Apply(c.op, r, c.a, c.b, BuiltinVector)) << c.a << " " << OpName(c.op) << " " << c.b;
        EXPECT_EQ(Describe(r), c.expected) << c.a << " " << OpName(c.op) << " " << c.b;
        EXPECT_TRUE(r.IsCanonical()) << c.a << " " << OpName(c.op) << " " << c.b;
    }
}

TEST(OuterInnerProductsTest, PrintedTexts) {
    struct Case {
        Op op;
        const char *a, *b, *plain;
    } cases[] = {
        {OUTER, "e2", "e1", "-e1^e2"},
        {OUTER, "e1", "e1", "0"},
        {INNER, "no", "ni", "-1.00"},
        {INNER, "e1", "3", "3.00*e1"},
    };
    for (const auto& c : cases) {
        SumOfBlades r;
        ASSERT_TRUE(Apply(c.op, r, c.a, c.b, BuiltinVector));
        EXPECT_EQ(Plain(r), c.plain) << c.a << " " << OpName(c.op) << " " << c.b;
    }
}

TEST(OuterInnerProductsTest, BladeOuterProduct) {
    Blade a, b, r;
    ParseBlade(a, "2*e2", BuiltinVector);
    ParseBlade(b, "3*e1^e3", BuiltinVector);
    ASSERT_TRUE(r.AssignOuterProduct(a, b));
    EXPECT_TRUE(r.canonical);
    EXPECT_TRUE(r.coefficient.EqualsNumber(-6.0));
    ASSERT_EQ(r.Grade(), 3);
    EXPECT_STREQ(static_cast<Vector*>(r.vectors.head)->Name(), "e1");
    // A shared vector leaves the zero scalar, which AddBlade does not insert.
    ParseBlade(b, "3*e2^e3", BuiltinVector);
    ASSERT_TRUE(r.AssignOuterProduct(a, b));
    EXPECT_EQ(r.Grade(), 0);
    EXPECT_TRUE(r.coefficient.EqualsNumber(0.0));
    EXPECT_FALSE(r.AssignOuterProduct(r, a));
}

TEST(OuterInnerProductsTest, OperandsMayNotBeTheResult) {
    SumOfBlades x;
    Parse(x, "1*e1");
    EXPECT_FALSE(x.AssignOuterProduct(x, x));
    EXPECT_FALSE(x.AssignInnerProduct(x, x));
    GeometricAlgebra::Vector_e1 e1;
    EXPECT_FALSE(x.AssignInnerProduct(e1, x));
    EXPECT_FALSE(x.AssignOuterProduct(e1, x));
}

TEST(OuterInnerProductsTest, SymbolicCoefficientsMultiplyExactly) {
    // (x e1) . (y e1^e2) = x y e2
    SumOfBlades a, b, r;
    RationalExpression x, y;
    x.numerator.AssignVariable("x");
    y.numerator.AssignVariable("y");
    Blade ba, bb;
    ParseBlade(ba, "e1", BuiltinVector);
    ParseBlade(bb, "e1^e2", BuiltinVector);
    ba.Scale(x);
    bb.Scale(y);
    a.AddBlade(ba);
    b.AddBlade(bb);
    ASSERT_TRUE(r.AssignInnerProduct(a, b));
    EXPECT_EQ(Plain(r), "x*y*e2");
    ASSERT_TRUE(r.AssignOuterProduct(b, a));
    EXPECT_EQ(Plain(r), "0");
}

TEST(OuterInnerProductsTest, BladesOutOfCanonicalOrder) {
    GeometricAlgebra::Vector_e1 e1;
    // A raw blade e2, e1 not known to be canonical: its value is -e1^e2, so e1 . it = -e2.
    Blade raw;
    raw.vectors.InsertAfter(new GeometricAlgebra::Vector_e2, nullptr);
    raw.vectors.InsertAfter(new GeometricAlgebra::Vector_e1, raw.vectors.tail);
    raw.coefficient.AssignNumber(1.0);
    raw.canonical = false;
    SumOfBlades r;
    ASSERT_TRUE(r.AssignInnerProduct(e1, raw));
    EXPECT_EQ(Describe(r), "-1*e2");
    // After the bar in place, e1^e1b stands as e1b, e1 with its flag still set: e1 . it = -e1b.
    Blade barred;
    ParseBlade(barred, "e1^e1b", BuiltinVector);
    ASSERT_TRUE(barred.Bar());
    ASSERT_TRUE(r.AssignInnerProduct(e1, barred));
    EXPECT_EQ(Describe(r), "-1*e1b");
}

// A non-orthogonal metric: a.a = 1, a.b = 0.5, b.b = 2, b.c = 0.25, c.c = -1, a.c = 0.
class NonOrthogonalTest : public ::testing::Test {
  protected:
    NonOrthogonalTest() {
        metric.Set("a", "a", 1.0)
            .Set("a", "b", 0.5)
            .Set("b", "b", 2.0)
            .Set("b", "c", 0.25)
            .Set("c", "c", -1.0);
    }
    VectorFactory make = [this](const std::string& n) -> Vector* {
        return new TestSupport::TestVector(metric, n);
    };
    TestSupport::TestMetric metric;
};

TEST_F(NonOrthogonalTest, ContractionsUseEveryInnerProduct) {
    const ProductCase cases[] = {
        {INNER, "a", "b", "0.5"},
        {INNER, "a", "b^c", "0.5*c"},          // (a.b) c - (a.c) b
        {INNER, "b", "b^c", "-0.25*b + 2*c"},  // (b.b) c - (b.c) b
        {INNER, "b^c", "b", "0.25*b + -2*c"},  // (b^c).b = -b.(b^c)
        {INNER, "a^b", "a^b", "-1.75"},        // (a.b)(b.a) - (a.a)(b.b) = 0.25 - 2
        {INNER, "a^b", "b^c", "-0.125"},       // (a.c)(b.b) - (a.b)(b.c)
        {INNER, "a", "a^b^c", "-0.5*a^c + 1*b^c"},
        {OUTER, "b", "a", "-1*a^b"},
    };
    for (const auto& c : cases) {
        SumOfBlades r;
        ASSERT_TRUE(Apply(c.op, r, c.a, c.b, make));
        EXPECT_EQ(Describe(r), std::string(c.expected)) << c.a << " " << OpName(c.op) << " " << c.b;
    }
}

// ---- bar ----

std::string Names(const Blade& b) {
    std::string out;
    for (auto* v = b.vectors.head; v; v = v->next)
        out += std::string(out.empty() ? "" : ",") + static_cast<Vector*>(v)->Name();
    return out;
}

TEST(BarTest, BladeInPlace) {
    struct Case {
        const char* blade;
        const char* names;
        double coefficient;
    } cases[] = {
        {"2*e1^no", "e1b,nob", 2.0},
        {"nob", "no", -1.0},
        {"3*nib^nob", "ni,no", 3.0},  // two factors -1
        {"e1^e1b", "e1b,e1", 1.0},    // out of canonical order, flag untouched
        {"5", "", 5.0},
    };
    for (const auto& c : cases) {
        Blade b;
        ParseBlade(b, c.blade, BuiltinVector);
        ASSERT_TRUE(b.Bar()) << c.blade;
        EXPECT_EQ(Names(b), c.names) << c.blade;
        EXPECT_TRUE(b.coefficient.EqualsNumber(c.coefficient)) << c.blade;
        EXPECT_TRUE(b.canonical) << c.blade;
    }
}

TEST(BarTest, CompositeVectorFailsAndLeavesTheBladePartlyReplaced) {
    Blade b;
    ParseBlade(b, "2*e1^e1_e2b^e2", BuiltinVector);
    ASSERT_EQ(Names(b), "e1,e1_e2b,e2");
    EXPECT_FALSE(b.Bar());
    EXPECT_EQ(Names(b), "e1b,e1_e2b,e2");
    SumOfBlades m, r;
    Parse(m, "1 + 1*e1_e2b");
    EXPECT_FALSE(r.AssignBar(m));
}

TEST(BarTest, MultivectorBarIsAProperMultivector) {
    struct Case {
        const char* src;
        const char* bar;
    } cases[] = {
        {"2*e1^no", "2*e1b^nob"},
        {"1*nob", "-1*no"},
        {"1*e1^e1b", "-1*e1^e1b"},  // e1b, e1 re-sorted with the sign of the exchange
        {"1 + 1*e1 + 1*e2b^no", "1 + 1*e1b + 1*e2^nob"},
        {"1*ni^no + 1*nib^nob", "1*ni^no + 1*nib^nob"},
        {"0", "0"},
    };
    for (const auto& c : cases) {
        SumOfBlades m, r;
        Parse(m, c.src);
        ASSERT_TRUE(r.AssignBar(m)) << c.src;
        EXPECT_EQ(Describe(r), c.bar) << c.src;
        EXPECT_TRUE(r.IsCanonical()) << c.src;
    }
    SumOfBlades m;
    EXPECT_FALSE(m.AssignBar(m));
}

TEST(BarTest, BarThatIsNotOneToOne) {
    // a and b both bar to c; z and y swap places in the order.
    TestSupport::TestMetric metric;
    metric.SetBar("a", "c", 1.0)
        .SetBar("b", "c", 2.0)
        .SetBar("d", "d", 1.0)
        .SetBar("z", "a", 1.0)
        .SetBar("y", "b", 1.0);
    VectorFactory make = [&](const std::string& n) -> Vector* {
        return new TestSupport::TestVector(metric, n);
    };
    struct Case {
        const char* src;
        const char* bar;
    } cases[] = {
        {"1*a^b", "0"},                      // c ^ c names c twice: zero
        {"1*a^d + 1*b^d", "3*c^d"},          // like blades merged
        {"1*a^d + 1*b^d + 1*a^b", "3*c^d"},  // the zero blade is dropped before merging
        {"1*y + 1*z", "1*a + 1*b"},          // sort-key order restored
        {"1*y^z", "-1*a^b"},                 // b ^ a re-sorted
    };
    for (const auto& c : cases) {
        SumOfBlades m, r;
        Parse(m, c.src, make);
        ASSERT_TRUE(r.AssignBar(m)) << c.src;
        EXPECT_EQ(Describe(r), c.bar) << c.src;
        EXPECT_TRUE(r.IsCanonical()) << c.src;
    }
}

// ---- grades, coefficients, magnitude ----

TEST(GradeTest, GradePartAndRemoveGrade) {
    struct Case {
        const char* src;
        int grade;
        const char* part;
        const char* removed;
    } cases[] = {
        {"1 + 1*e1 + 1*e1^e2", 1, "1*e1", "1 + 1*e1^e2"},
        {"1 + 1*e1 + 1*e1^e2", 0, "1", "1*e1 + 1*e1^e2"},
        {"1 + 1*e1 + 1*e1^e2 + 2*e2", 1, "1*e1 + 2*e2", "1 + 1*e1^e2"},
        {"1 + 1*e1", 3, "0", "1 + 1*e1"},
        {"0", 0, "0", "0"},
    };
    for (const auto& c : cases) {
        SumOfBlades m, part;
        Parse(m, c.src);
        ASSERT_TRUE(part.AssignGradePart(c.grade, m));
        EXPECT_EQ(Describe(part), c.part) << c.src << " grade " << c.grade;
        ASSERT_TRUE(m.RemoveGrade(c.grade));
        EXPECT_EQ(Describe(m), c.removed) << c.src << " grade " << c.grade;
    }
}

// Blades linked as they come, not merged by AddBlade: out of sort-key order, like blades, a zero
// blade and a blade not yet in canonical order. The grade part merges them as AddBlade would; in
// strict key order it keeps every blade of the grade but the zero one, in order.
TEST(GradeTest, GradePartOfBladesNotMergedYet) {
    struct Case {
        std::vector<const char*> blades;
        int grade;
        const char* part;
    } cases[] = {
        {{"1*e2", "2*e1", "3*e2"}, 1, "2*e1 + 4*e2"},
        {{"1*e1^e2", "-1*e2^e1", "5"}, 2, "2*e1^e2"},
        {{"1*e1", "2*e1^e3", "0*e2", "1*e3"}, 1, "1*e1 + 1*e3"},
        {{"1*e2", "-1*e2"}, 1, "0"},
        {{"1", "4*e1^e2", "2*e1^e3", "3*e2"}, 2, "4*e1^e2 + 2*e1^e3"},
    };
    for (const auto& c : cases) {
        SumOfBlades m, part;
        for (const char* text : c.blades) {
            auto* blade = new Blade;
            m.blades.InsertAfter(blade, m.blades.tail);
            if (std::string(text) == "-1*e2^e1") {
                // Left as written: the blade is canonical only once sorted.
                blade->vectors.InsertAfter(BuiltinVector("e2"), nullptr);
                blade->vectors.InsertAfter(BuiltinVector("e1"), blade->vectors.tail);
                blade->coefficient.AssignNumber(-1.0);
                blade->canonical = false;
            } else {
                ParseBlade(*blade, text, BuiltinVector);
            }
        }
        ASSERT_TRUE(part.AssignGradePart(c.grade, m));
        EXPECT_EQ(Describe(part), c.part) << c.blades.front() << " grade " << c.grade;
        EXPECT_TRUE(part.IsCanonical()) << c.blades.front();
    }
}

TEST(GradeTest, SetGradePart) {
    struct Case {
        const char* src;
        int grade;
        const char* part;
        bool ok;
        const char* result;
    } cases[] = {
        {"1 + 1*e1", 1, "3*e2", true, "1 + 3*e2"},
        {"1 + 1*e1", 1, "1*e1^e2", false, "1 + 1*e1"},
        {"1 + 1*e1", 1, "0", true, "1"},
        {"1 + 1*e1", 0, "5", true, "5 + 1*e1"},
        {"1 + 1*e1 + 1*e2", 1, "1*e1 + -1*e1^e2", false, "1 + 1*e1 + 1*e2"},
    };
    for (const auto& c : cases) {
        SumOfBlades m, part;
        Parse(m, c.src);
        Parse(part, c.part);
        EXPECT_EQ(m.SetGradePart(c.grade, part), c.ok) << c.src << " <- " << c.part;
        EXPECT_EQ(Describe(m), c.result) << c.src << " <- " << c.part;
    }
}

TEST(GradeTest, SetGradePartRemovesTheZeroBladesOfThePart) {
    // The number 0 is one scalar blade with coefficient 0: as a grade-1 part it is no blade at all.
    SumOfBlades m, zero;
    Parse(m, "1 + 1*e1");
    zero.AssignNumber(0.0);
    ASSERT_EQ(zero.blades.count, 1);
    EXPECT_TRUE(m.SetGradePart(1, zero));
    EXPECT_EQ(zero.blades.count, 0);
    EXPECT_EQ(Describe(m), "1");
    // A homogeneous multivector set as its own part is unchanged.
    SumOfBlades h;
    Parse(h, "1*e1 + 2*e2");
    EXPECT_TRUE(h.SetGradePart(1, h));
    EXPECT_EQ(Describe(h), "1*e1 + 2*e2");
}

TEST(CoefficientTest, CoefficientOfABasisBlade) {
    struct Case {
        const char* blade;  // written order; coefficient taken into account
        const char* in;
        double expected;
    } cases[] = {
        {"e2^e1", "3*e1^e2 + 1", -3.0},
        {"e1^e2", "3*e1^e2 + 1", 3.0},
        {"2*e1^e2", "3*e1^e2 + 1", 1.5},
        {"e3", "3*e1^e2 + 1", 0.0},
        {"1", "3*e1^e2 + 4", 4.0},
        {"no^ni", "2*ni^no", -2.0},
        {"e1", "0", 0.0},
    };
    for (const auto& c : cases) {
        Blade b;
        // e2^e1 is held as -1*e1^e2: its own coefficient divides the found one.
        ParseBlade(b, c.blade, BuiltinVector);
        SumOfBlades m;
        Parse(m, c.in);
        RationalExpression coefficient(99.0);
        ASSERT_TRUE(b.GetCoefficientIn(m, coefficient)) << c.blade;
        EXPECT_TRUE(coefficient.EqualsNumber(c.expected))
            << c.blade << " in " << c.in << ": " << coefficient.NumberValue();
    }
}

TEST(CoefficientTest, NonCanonicalBladeAndZeroBlade) {
    SumOfBlades m;
    Parse(m, "3*e1^e2");
    Blade b;
    b.vectors.InsertAfter(new GeometricAlgebra::Vector_e2, nullptr);
    b.vectors.InsertAfter(new GeometricAlgebra::Vector_e1, b.vectors.tail);
    b.coefficient.AssignNumber(1.0);
    b.canonical = false;
    RationalExpression c;
    ASSERT_TRUE(b.GetCoefficientIn(m, c));
    EXPECT_TRUE(c.EqualsNumber(-3.0));
    // A zero blade has no factor by which it occurs: refused rather than dividing by zero.
    Blade zero;
    ParseBlade(zero, "0*e1^e2", BuiltinVector);
    EXPECT_FALSE(zero.GetCoefficientIn(m, c));
}

TEST(MagnitudeTest, SumOfSquaredCoefficients) {
    struct Case {
        const char* src;
        double expected;
    } cases[] = {
        {"3 + 4*e1", 25.0},
        {"2*no", 4.0},
        {"0", 0.0},
        {"1*e1 + -2*e1^e2 + 2*ni^no", 9.0},
    };
    for (const auto& c : cases) {
        SumOfBlades m;
        Parse(m, c.src);
        RationalExpression value(-1.0);
        ASSERT_TRUE(m.GetSquareMagnitude(value));
        EXPECT_TRUE(value.EqualsNumber(c.expected)) << c.src;
    }
}

}  // namespace
