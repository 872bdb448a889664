// Unit tests of the built-in basis (names, LaTeX names, the full metric table, the bar map) and of
// composite vectors (formatted names, cut long names, the induced inner product of 2-blades).
#include "geometry/builtin_vectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "geometry/composite_vector.h"
#include "support/test_vectors.h"

using GeometricAlgebra::CompositeVector;
using GeometricAlgebra::Vector;
using ScalarAlgebra::RationalExpression;

namespace {

// One row holds what a built-in vector must report, with barName and barFactor giving the partner
// that Bar returns and the number it writes. The row keeps a factory instead of an object, so a
// test makes and owns new vectors and rows share no state.
struct BuiltinCase {
    Vector* (*make)();
    const char* name;
    const char* latexName;
    const char* barName;
    double barFactor;
};

// Gives the vector classes factories of one signature, so that they fit in one table column. The
// caller owns the result; the tests wrap it in a unique_ptr at once.
template <typename T>
Vector* Make() {
    return new T;
}

// Bar pairs appear in both directions: no goes to nob with factor 1, and nob goes back to no with
// factor -1. A new vector needs its partner's row too, since the tests compare names in both
// directions.
const BuiltinCase kBuiltins[] = {
    {Make<GeometricAlgebra::Vector_e0>, "e0", "e_0", "e0b", 1.0},
    {Make<GeometricAlgebra::Vector_e1>, "e1", "e_1", "e1b", 1.0},
    {Make<GeometricAlgebra::Vector_e2>, "e2", "e_2", "e2b", 1.0},
    {Make<GeometricAlgebra::Vector_e3>, "e3", "e_3", "e3b", 1.0},
    {Make<GeometricAlgebra::Vector_no>, "no", "o", "nob", 1.0},
    {Make<GeometricAlgebra::Vector_ni>, "ni", "\\infty", "nib", 1.0},
    {Make<GeometricAlgebra::Vector_e0_bar>, "e0b", "\\overline{e}_0", "e0", 1.0},
    {Make<GeometricAlgebra::Vector_e1_bar>, "e1b", "\\overline{e}_1", "e1", 1.0},
    {Make<GeometricAlgebra::Vector_e2_bar>, "e2b", "\\overline{e}_2", "e2", 1.0},
    {Make<GeometricAlgebra::Vector_e3_bar>, "e3b", "\\overline{e}_3", "e3", 1.0},
    {Make<GeometricAlgebra::Vector_no_bar>, "nob", "\\overline{o}", "no", -1.0},
    {Make<GeometricAlgebra::Vector_ni_bar>, "nib", "\\overline{\\infty}", "ni", -1.0},
};

// The metric written independently of the implementation's table.
double ExpectedInner(const std::string& a, const std::string& b) {
    // The first letter picks out e0 to e3 and their barred partners, which square to 1. The same
    // test on equal names leaves no, ni, nob and nib to fall through to 0, as they are null
    // vectors.
    if (a == b && (a[0] == 'e'))
        return 1.0;
    // Both orders are spelled out because the metric is symmetric, and the table test asks for a
    // pair both ways round.
    if ((a == "no" && b == "ni") || (a == "ni" && b == "no"))
        return -1.0;
    if ((a == "nob" && b == "nib") || (a == "nib" && b == "nob"))
        return -1.0;
    // Pairs across the bar end here as well: no with nib is 0, although no with ni is -1.
    return 0.0;
}

// Looks the name up in the table and makes a new vector, or returns null for a name without a row.
// Callers use the result unchecked, so a misspelt name in a test ends in a null pointer.
std::unique_ptr<Vector> Builtin(const char* name) {
    for (const auto& c : kBuiltins) {
        if (std::strcmp(c.name, name) == 0)
            return std::unique_ptr<Vector>(c.make());
    }
    return nullptr;
}

TEST(BuiltinVectorsTest, NamesLatexNamesAndClones) {
    for (const auto& c : kBuiltins) {
        std::unique_ptr<Vector> v(c.make());
        EXPECT_STREQ(v->Name(), c.name);
        EXPECT_STREQ(v->LatexName(), c.latexName);
        EXPECT_FALSE(v->IsComposite());
        std::unique_ptr<Vector> copy(v->CloneVector());
        EXPECT_STREQ(copy->Name(), c.name);
        // Equal names alone would not show that the clone has the same dynamic class.
        EXPECT_EQ(typeid(*copy), typeid(*v));
    }
}

TEST(BuiltinVectorsTest, FullMetricTable) {
    for (const auto& a : kBuiltins) {
        for (const auto& b : kBuiltins) {
            // The two loops cover 12 * 12 = 144 ordered pairs, so an inner product that differs
            // when its operands are swapped would show up.
            std::unique_ptr<Vector> u(a.make()), w(b.make());
            EXPECT_EQ(u->InnerProduct(*w), ExpectedInner(a.name, b.name)) << a.name << " . " << b.name;
        }
    }
}

TEST(BuiltinVectorsTest, MetricLooksOnlyAtTheOtherName) {
    // The metric stays empty, so the test vectors bring no products of their own: the -1 and 1
    // below have to come from the built-in side, which sees a foreign class with a familiar name.
    TestSupport::TestMetric empty;
    TestSupport::TestVector ni(empty, "ni"), e1(empty, "e1"), nobody(empty, "e4");
    auto no = Builtin("no");
    auto one = Builtin("e1");
    EXPECT_EQ(no->InnerProduct(ni), -1.0);
    EXPECT_EQ(one->InnerProduct(e1), 1.0);
    // A name outside the built-in basis gives 0, not an error.
    EXPECT_EQ(one->InnerProduct(nobody), 0.0);
}

TEST(BuiltinVectorsTest, BarPartnersAndFactors) {
    for (const auto& c : kBuiltins) {
        std::unique_ptr<Vector> v(c.make());
        // Starts at 7, which no row expects, so a Bar that leaves the factor unwritten fails the
        // check.
        RationalExpression factor(7.0);
        std::unique_ptr<Vector> bar(v->Bar(factor));
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_STREQ(bar->Name(), c.barName);
        EXPECT_TRUE(factor.EqualsNumber(c.barFactor)) << c.name;
        EXPECT_TRUE(factor.HasUnitDenominator());
    }
}

TEST(BuiltinVectorsTest, BarTwiceIsMinusOnTheNullVectorsOnly) {
    for (const auto& c : kBuiltins) {
        std::unique_ptr<Vector> v(c.make());
        // Both factors start as zero, so if either call wrote nothing the product would be 0 and
        // match neither 1 nor -1.
        RationalExpression f1, f2;
        std::unique_ptr<Vector> bar(v->Bar(f1));
        std::unique_ptr<Vector> back(bar->Bar(f2));
        EXPECT_STREQ(back->Name(), c.name);
        // The names in n are no, ni, nob and nib. For no the factors are 1 and then -1, for nob -1
        // and then 1, so the product is -1 from either end.
        bool null = c.name[0] == 'n';
        EXPECT_EQ(f1.NumberValue() * f2.NumberValue(), null ? -1.0 : 1.0) << c.name;
    }
}

TEST(CompositeVectorTest, NamesAndIdentity) {
    CompositeVector c(Builtin("e1").release(), Builtin("e2b").release());
    EXPECT_STREQ(c.Name(), "e1_e2b");
    EXPECT_STREQ(c.LatexName(), "[e_1\\wedge \\overline{e}_2]");
    EXPECT_TRUE(c.IsComposite());
    std::unique_ptr<Vector> copy(c.CloneVector());
    EXPECT_STREQ(copy->Name(), "e1_e2b");
    EXPECT_TRUE(copy->IsComposite());
    // The copy is a different object, so equality cannot rest on addresses.
    EXPECT_EQ(c.CompareTo(copy.get()), Utilities::EqualTo);
    // Shares the first factor with c, which leaves e2b against e3b to decide the order.
    CompositeVector later(Builtin("e1").release(), Builtin("e3b").release());
    EXPECT_EQ(c.CompareTo(&later), Utilities::LessThan);
    // The copy owns copies of the factors, not the originals.
    auto* cc = static_cast<CompositeVector*>(copy.get());
    // Compares addresses: with shared factors, destroying both composites would delete them twice.
    EXPECT_NE(cc->first, c.first);
    EXPECT_STREQ(cc->second->Name(), "e2b");
}

TEST(CompositeVectorTest, NoBarPartnerAndFactorUntouched) {
    CompositeVector c(Builtin("no").release(), Builtin("nib").release());
    RationalExpression factor(5.0);
    // Null is the answer for a composite, so callers of Bar have to check for it, and the factor
    // keeps its 5.
    EXPECT_EQ(c.Bar(factor), nullptr);
    EXPECT_TRUE(factor.EqualsNumber(5.0));
}

TEST(CompositeVectorTest, InducedInnerProduct) {
    struct Case {
        const char *a1, *a2, *b1, *b2;
        double expected;
    } cases[] = {
        {"e1", "e2b", "e2b", "e1", 1.0}, {"e1", "e2b", "e1", "e2b", -1.0},
        {"no", "nib", "ni", "nib", 0.0},  // 0 * 0 - (-1) * 0
        {"no", "nib", "nob", "ni", 1.0},  // (no.ni)(nib.nob) - (no.nob)(nib.ni) = (-1)(-1) - 0
        {"no", "e1b", "ni", "e1b", 1.0},  // (no.e1b)(e1b.ni) - (no.ni)(e1b.e1b) = 0 - (-1)(1)
    };
    // The product is (a1.b2)(a2.b1) - (a1.b1)(a2.b2). The first row gives 1 * 1 - 0 * 0 = 1;
    // swapping the second pair gives 0 * 0 - 1 * 1 = -1.
    for (const auto& c : cases) {
        CompositeVector a(Builtin(c.a1).release(), Builtin(c.a2).release());
        CompositeVector b(Builtin(c.b1).release(), Builtin(c.b2).release());
        EXPECT_EQ(a.InnerProduct(b), c.expected) << a.Name() << " . " << b.Name();
    }
    // A composite and a plain vector are orthogonal in both orders, even when the plain one is a
    // factor of the composite.
    CompositeVector a(Builtin("e1").release(), Builtin("e1b").release());
    auto e1 = Builtin("e1");
    EXPECT_EQ(a.InnerProduct(*e1), 0.0);
    EXPECT_EQ(e1->InnerProduct(a), 0.0);
}

TEST(CompositeVectorTest, NonOrthogonalFactorsUseTheirOwnMetric) {
    TestSupport::TestMetric m;
    // The pair a, b is set in one order, yet the expected 0.25 is 0.5 * 0.5 and needs b, a as
    // well.
    m.Set("a", "a", 2.0).Set("a", "b", 0.5).Set("b", "b", 3.0);
    CompositeVector ab(new TestSupport::TestVector(m, "a"), new TestSupport::TestVector(m, "b"));
    CompositeVector ab2(new TestSupport::TestVector(m, "a"), new TestSupport::TestVector(m, "b"));
    // (a.b)(b.a) - (a.a)(b.b) = 0.25 - 6
    EXPECT_EQ(ab.InnerProduct(ab2), 0.25 - 6.0);
}

TEST(CompositeVectorTest, LongNamesAreCutAtTheFieldSize) {
    TestSupport::TestMetric m;
    // The full name has 20 + 1 + 20 = 41 characters. The expected prefix is one shorter than the
    // field, which leaves room for the terminating zero.
    std::string a(20, 'a'), b(20, 'b');
    CompositeVector c(new TestSupport::TestVector(m, a), new TestSupport::TestVector(m, b));
    std::string full = a + "_" + b;
    EXPECT_EQ(std::string(c.Name()), full.substr(0, CompositeVector::kNameSize - 1));
    std::string latexA(70, 'x'), latexB(70, 'y');
    CompositeVector l(new TestSupport::TestVector(m, latexA), new TestSupport::TestVector(m, latexB));
    std::string latexFull = "[" + latexA + "\\wedge " + latexB + "]";
    EXPECT_EQ(std::string(l.LatexName()), latexFull.substr(0, CompositeVector::kLatexNameSize - 1));
    EXPECT_EQ(std::strlen(l.Name()), static_cast<std::size_t>(CompositeVector::kNameSize - 1));
    EXPECT_TRUE(c.namesCut);
    EXPECT_TRUE(l.namesCut);
    // Exactly 31 bytes still fit.
    CompositeVector fits(new TestSupport::TestVector(m, std::string(15, 'a')),
                         new TestSupport::TestVector(m, std::string(15, 'b')));
    // 15 + 1 + 15 = 31, the length at which the cut must not be reported yet.
    EXPECT_EQ(std::strlen(fits.Name()), 31u);
    EXPECT_FALSE(fits.namesCut);
    // The plain name is short, but the LaTeX text comes to 32 characters and still has to fit its
    // own field.
    CompositeVector builtin(Builtin("ni").release(), Builtin("nib").release());
    EXPECT_FALSE(builtin.namesCut);
}

}  // namespace
