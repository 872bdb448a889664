// Unit tests of the multivector data model: canonical order with its sign, merging of like blades,
// sort-key order, differences, numeric values and blade access.
#include "geometry/sum_of_blades.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/blade_accumulator.h"

#include "support/recorded_products.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;
using TestSupport::AddBlade;
using TestSupport::Describe;
using TestSupport::MakeBlade;

namespace {

class SumOfBladesTest : public ::testing::Test {
  protected:
    TestSupport::TestMetric metric = TestSupport::TestMetric::Conformal();
};

TEST_F(SumOfBladesTest, CanonicalizeNegatesPerExchange) {
    Blade b;
    MakeBlade(b, metric, 3.0, "e2 e1");
    EXPECT_TRUE(b.canonical);
    EXPECT_EQ(static_cast<GeometricAlgebra::Vector*>(b.vectors.head)->Name(), std::string("e1"));
    EXPECT_TRUE(b.coefficient.EqualsNumber(-3.0));
    Blade c;
    MakeBlade(c, metric, 1.0, "e3 e2 e1");  // three exchanges
    EXPECT_TRUE(c.coefficient.EqualsNumber(-1.0));
    Blade d;
    MakeBlade(d, metric, 1.0, "no ni");  // "ni" sorts before "no"
    SumOfBlades m;
    m.AddBlade(d);
    EXPECT_EQ(Describe(m), "-1*ni^no");
}

TEST_F(SumOfBladesTest, CopyOfCanonicalBladeKeepsOrder) {
    Blade b;
    MakeBlade(b, metric, 2.0, "e1 e2");
    Blade copy;
    EXPECT_TRUE(copy.Assign(b));
    EXPECT_TRUE(copy.coefficient.EqualsNumber(2.0));
    EXPECT_FALSE(copy.Assign(copy));
    int swaps = -1;
    EXPECT_TRUE(copy.Canonicalize(&swaps));
    EXPECT_EQ(swaps, 0);
}

TEST_F(SumOfBladesTest, LikeBladesMerge) {
    SumOfBlades m;
    AddBlade(m, metric, 2.0, "e1 e2");
    AddBlade(m, metric, 3.0, "e2 e1");
    EXPECT_EQ(Describe(m), "-1*e1^e2");
    SumOfBlades n;
    AddBlade(n, metric, 1.0, "e1");
    AddBlade(n, metric, -1.0, "e1");
    EXPECT_EQ(n.blades.count, 0);
    AddBlade(n, metric, 0.0, "e2");  // a zero blade is never inserted
    EXPECT_EQ(n.blades.count, 0);
}

TEST_F(SumOfBladesTest, SortKeyOrderWhateverTheInsertionOrder) {
    const char* orders[][4] = {
        {"", "e2", "e1 e2", "e1"},
        {"e1", "e1 e2", "e2", ""},
        {"e2", "e1", "", "e1 e2"},
    };
    for (auto& order : orders) {
        SumOfBlades m;
        for (const char* names : order) AddBlade(m, metric, 1.0, names);
        EXPECT_EQ(Describe(m), "1 + 1*e1 + 1*e1^e2 + 1*e2");
        EXPECT_TRUE(m.IsCanonical());
    }
}

TEST_F(SumOfBladesTest, NonCanonicalBladeFoundWithSign) {
    // A blade whose flag is off is compared through its sorted order and the parity of the exchanges.
    SumOfBlades m;
    AddBlade(m, metric, 5.0, "e1 e2");
    Blade raw;
    raw.coefficient.AssignNumber(2.0);
    raw.vectors.InsertAfter(new TestSupport::TestVector(metric, "e2"), nullptr);
    raw.vectors.InsertAfter(new TestSupport::TestVector(metric, "e1"), raw.vectors.tail);
    RationalExpression sign;
    ASSERT_NE(m.FindLikeBlade(raw, sign), nullptr);
    EXPECT_TRUE(sign.EqualsNumber(-1.0));
    EXPECT_TRUE(m.AddBlade(raw));
    EXPECT_EQ(Describe(m), "3*e1^e2");
    Blade other;
    MakeBlade(other, metric, 1.0, "e1 e3");
    EXPECT_EQ(m.FindLikeBlade(other, sign), nullptr);
}

TEST_F(SumOfBladesTest, DifferenceAndAliasing) {
    SumOfBlades a, b, d;
    AddBlade(a, metric, 1.0, "e1");
    AddBlade(a, metric, 2.0, "e2");
    AddBlade(b, metric, 2.0, "e2");
    AddBlade(b, metric, 1.0, "e3");
    EXPECT_TRUE(d.AssignDifference(a, b));
    EXPECT_EQ(Describe(d), "1*e1 + -1*e3");
    EXPECT_TRUE(a.AssignDifference(a, a));
    EXPECT_EQ(a.blades.count, 0);
    EXPECT_TRUE(b.AddSum(b));
    EXPECT_EQ(Describe(b), "4*e2 + 2*e3");
    b.Scale(RationalExpression(0.5));
    EXPECT_EQ(Describe(b), "2*e2 + 1*e3");
}

TEST_F(SumOfBladesTest, NumericValues) {
    SumOfBlades m;
    double v = -1;
    m.AssignNumber(0.0);
    EXPECT_EQ(m.blades.count, 1);  // the number 0 is one scalar blade with coefficient 0
    EXPECT_TRUE(m.GetNumber(v));
    EXPECT_EQ(v, 0.0);
    m.AssignNumber(2.5);
    EXPECT_TRUE(m.GetNumber(v));
    EXPECT_EQ(v, 2.5);
    m.AssignVariable("x");
    v = -1;
    EXPECT_TRUE(m.GetNumber(v));
    EXPECT_EQ(v, 0.0);
    m.AssignZero();
    EXPECT_TRUE(m.GetNumber(v));
    EXPECT_EQ(v, 0.0);

    SumOfBlades two;
    AddBlade(two, metric, 2.0, "");
    AddBlade(two, metric, 1.0, "e1");
    v = 7;
    EXPECT_FALSE(two.GetNumber(v));
    EXPECT_EQ(v, 7);
    SumOfBlades vec;
    AddBlade(vec, metric, 1.0, "e1");
    EXPECT_FALSE(vec.GetNumber(v));
}

TEST_F(SumOfBladesTest, GetBladeAndRemovals) {
    SumOfBlades m;
    AddBlade(m, metric, 1.0, "e1");
    AddBlade(m, metric, 2.0, "e2");
    Blade b;
    EXPECT_TRUE(m.GetBlade(1, b));
    EXPECT_TRUE(b.coefficient.EqualsNumber(2.0));
    EXPECT_FALSE(m.GetBlade(2, b));
    EXPECT_FALSE(m.GetBlade(-1, b));
    EXPECT_TRUE(b.RemoveVector("e2"));
    EXPECT_FALSE(b.RemoveVector("e2"));
    EXPECT_EQ(b.Grade(), 0);

    // A zero over a denominator other than 1 (arithmetic gives zero over 1; this one is made by hand)
    // survives merging but not RemoveZeroBlades.
    SumOfBlades z;
    Blade zb;
    MakeBlade(zb, metric, 1.0, "e1");
    RationalExpression x;
    x.numerator.AssignVariable("x");
    RationalExpression overSum = RationalExpression(1.0) / (x + RationalExpression(1.0));
    zb.coefficient.numerator.AssignZero();
    zb.coefficient.denominator.Assign(overSum.denominator);
    ASSERT_FALSE(zb.coefficient.HasUnitDenominator());
    EXPECT_TRUE(z.AddBlade(zb));
    EXPECT_EQ(z.blades.count, 1);
    z.RemoveZeroBlades();
    EXPECT_EQ(z.blades.count, 0);
}

TEST_F(SumOfBladesTest, BladesCompareAsTheirSortKeyTexts) {
    // Names that are prefixes of others, bytes below and above '^', '^' inside a name, empty names
    // and a byte past 127: every blade of up to two of them against every other, as joined texts.
    TestSupport::TestMetric odd;
    const std::vector<std::string> names = {"e1", "e10", "e1A", "e1b", "e2", "a", "a^b", "b", "", "^", "\xff", "e1^"};
    std::vector<std::unique_ptr<Blade>> blades;
    blades.emplace_back(new Blade);
    for (const std::string& first : names) {
        for (int extra = -1; extra < static_cast<int>(names.size()); ++extra) {
            auto* b = new Blade;
            blades.emplace_back(b);
            b->vectors.InsertAfter(new TestSupport::TestVector(odd, first), nullptr);
            if (extra >= 0)
                b->vectors.InsertAfter(new TestSupport::TestVector(odd, names[extra]), b->vectors.tail);
        }
    }
    // One shared vector object per name text is the common case; repeat the first name in a clone.
    blades.emplace_back(static_cast<Blade*>(blades[1]->Clone()));
    for (const auto& x : blades) {
        for (const auto& y : blades) {
            int text = GeometricAlgebra::SortKeyOf(*x).compare(GeometricAlgebra::SortKeyOf(*y));
            Utilities::CompareResult expected =
                text < 0 ? Utilities::LessThan : (text > 0 ? Utilities::GreaterThan : Utilities::EqualTo);
            EXPECT_EQ(x->CompareTo(y.get()), expected)
                << "'" << GeometricAlgebra::SortKeyOf(*x) << "' vs '" << GeometricAlgebra::SortKeyOf(*y) << "'";
        }
    }
}

TEST_F(SumOfBladesTest, EmptyNamesKeepSortKeysApart) {
    // Keys join names with "^": a blade of the vectors "" and "a" has the key "^a", which sorts
    // before the key "a" of the vector a alone.
    TestSupport::TestMetric odd;
    SumOfBlades m;
    AddBlade(m, odd, 1.0, "a");
    Blade b;
    b.coefficient.AssignNumber(1.0);
    b.vectors.InsertAfter(new TestSupport::TestVector(odd, ""), nullptr);
    b.vectors.InsertAfter(new TestSupport::TestVector(odd, "a"), b.vectors.tail);
    b.canonical = true;
    m.AddBlade(b);
    EXPECT_EQ(Describe(m), "1*^a + 1*a");
}

// A number and a vector are put in as the blade that AssignScalar and Blade::AssignVector make of
// x over 1 and of 1 over 1: the same terms, zero (no numerator terms) included.
TEST(SumOfBladesBuild, NumbersAndVectorsAreTheBladesOfTheirCoefficients) {
    TestSupport::TestMetric metric;
    metric.Set("v", "v", 1.0);
    for (double x : {0.0, -0.0, 1.0, -2.5, 5e-324, 1e308, 0.1}) {
        SumOfBlades made, reference;
        ASSERT_TRUE(made.AssignNumber(x));
        ASSERT_TRUE(reference.AssignScalar(RationalExpression(x)));
        EXPECT_EQ(TestSupport::Structure(made), TestSupport::Structure(reference)) << x;
        ASSERT_EQ(made.blades.count, 1);
        const auto& c = static_cast<const Blade*>(made.blades.head)->coefficient;
        const auto& r = static_cast<const Blade*>(reference.blades.head)->coefficient;
        EXPECT_EQ(c.numerator.terms.count, r.numerator.terms.count) << x;
        EXPECT_EQ(c.denominator.terms.count, r.denominator.terms.count) << x;
        EXPECT_TRUE(static_cast<const Blade*>(made.blades.head)->canonical);
    }
    TestSupport::TestVector v(metric, "v");
    SumOfBlades made, reference;
    ASSERT_TRUE(made.AssignVector(v));
    Blade blade;
    ASSERT_TRUE(blade.AssignVector(v, RationalExpression(1.0)));
    reference.blades.InsertAfter(blade.Clone(), nullptr);
    EXPECT_EQ(TestSupport::Structure(made), TestSupport::Structure(reference));
    EXPECT_EQ(TestSupport::Structure(made), "v=0x1p+0");
    EXPECT_TRUE(made.IsInStrictKeyOrder());
}

}  // namespace
