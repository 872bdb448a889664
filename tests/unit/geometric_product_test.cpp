// Unit tests of sums of vector sequences (cancellation, merging, rewriting blades), the geometric
// product and the reverse, with algebraic laws checked on seeded random multivectors in several metrics.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/builtin_vectors.h"
#include "geometry/sum_of_blades.h"
#include "geometry/vector_sequences.h"
#include "support/multivector_text.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::SumOfSequences;
using GeometricAlgebra::Vector;
using GeometricAlgebra::VectorNumbering;
using GeometricAlgebra::VectorSequence;
using ScalarAlgebra::RationalExpression;
using TestSupport::BuiltinVector;
using TestSupport::Describe;
using TestSupport::Parse;
using TestSupport::ParseBlade;
using TestSupport::Plain;
using TestSupport::VectorFactory;

namespace {

// A sequence "c*a b c" (geometric product in the written order), or "c" alone, its vectors numbered.
void ParseSequence(VectorSequence& v, VectorNumbering& numbering, const std::string& text,
                   const VectorFactory& make = BuiltinVector) {
    // The first star splits the coefficient from the vectors. Text without a star is a plain
    // scalar, and the sequence then keeps no vectors.
    std::size_t star = text.find('*');
    std::string coefficient = star == std::string::npos ? text : text.substr(0, star);
    // Clearing first lets a caller parse into the same sequence again, as the merging test does.
    v.vectors.clear();
    v.coefficient.AssignNumber(std::atof(coefficient.c_str()));
    if (star == std::string::npos)
        return;
    std::stringstream in(text.substr(star + 1));
    std::string name;
    while (in >> name) {
        // The factory hands over ownership, and the vector is freed at the end of each pass. The
        // sequence itself stores only the number that the numbering returns for it.
        std::unique_ptr<Vector> vector(make(name));
        v.vectors.push_back(numbering.Number(*vector));
    }
}

// Writes the form that ParseSequence reads: a star before the first vector and blanks between the
// rest, as in -6*e1 e2. A sequence without vectors is just its coefficient.
std::string DescribeSequence(const VectorSequence& v, const VectorNumbering& numbering) {
    std::ostringstream out;
    out << v.coefficient.NumberValue();
    const char* separator = "*";
    for (int k : v.vectors) {
        out << separator << numbering.VectorOf(k).Name();
        separator = " ";
    }
    return out.str();
}

// Terms are written in stored order without sorting, so the expected strings also fix the order of
// terms. A sum without terms gives "empty", which stays distinct from "0", one term with
// coefficient 0.
std::string DescribeSum(const SumOfSequences& s, const VectorNumbering& numbering) {
    std::string out;
    for (const VectorSequence* v : s.Terms()) {
        if (!out.empty())
            out += " + ";
        out += DescribeSequence(*v, numbering);
    }
    return out.empty() ? "empty" : out;
}

// ---- sums of vector sequences ----

TEST(VectorSequenceTest, ProductCancelsEqualVectors) {
    // Equal vectors cancel inside the joined sequence, wherever they came from. In e1 ni e1 times
    // e2 the two e1 meet past ni, giving -1*ni e2. In nob e1 times e1 nob the e1 pair gives 1,
    // then the null nob meets itself and nothing is left.
    struct Case {
        const char *a, *b, *product;
    } cases[] = {
        {"1*e1", "1*e1", "1"},
        {"2*e1 e2", "3*e1 e2", "-6"},       // e1 passes e2 (sign -1), then e2 e2
        {"1*e1 no", "1*e1", "-1*no"},       // e1 passes the orthogonal no
        {"1*no", "1*no", "empty"},          // equal null vectors meet: the term vanishes
        {"1*no", "1*ni no", "1*no ni no"},  // ni is not orthogonal to no: both no stay
        {"1*no ni", "1*no", "1*no ni no"},
        {"1*e1 e2 e3", "1*e2", "-1*e1 e3"},  // e2 passes e3 (sign -1), then e2 e2 = 1
        {"1*e1 ni e1", "1*e2", "-1*ni e2"},
        {"1*nob e1", "1*e1 nob", "empty"},
        {"2", "1*e1 e2", "2*e1 e2"},
    };
    for (const auto& c : cases) {
        // Both factors and the product must share one numbering, since sequences hold only numbers
        // and equal vectors are recognised by them. A new one for each case keeps the cases
        // independent.
        VectorNumbering numbering;
        VectorSequence a, b;
        ParseSequence(a, numbering, c.a);
        ParseSequence(b, numbering, c.b);
        SumOfSequences x(numbering), y(numbering), p(numbering);
        ASSERT_TRUE(x.Add(a) && y.Add(b));
        ASSERT_TRUE(p.AssignGeometricProduct(x, y)) << c.a << " " << c.b;
        EXPECT_EQ(DescribeSum(p, numbering), c.product) << c.a << " " << c.b;
        // The result may not be one of the operands; the call reports this by returning false.
        EXPECT_FALSE(p.AssignGeometricProduct(p, y));
    }
}

TEST(VectorSequenceTest, CancelOnePairAtATime) {
    // In a non-orthogonal metric the pair is found only past vectors orthogonal to it.
    TestSupport::TestMetric m;
    // Pairs that are not set, such as a and c, are orthogonal, and the cases with an exchange rely
    // on that. The null d is set to 0 explicitly.
    m.Set("a", "a", 2.0).Set("a", "b", 0.5).Set("b", "b", 1.0).Set("c", "c", 3.0).Set("d", "d", 0.0);
    // The vectors refer to m, so m has to outlive them. The caller owns what is returned, and
    // ParseSequence frees it.
    VectorFactory make = [&](const std::string& n) -> Vector* { return new TestSupport::TestVector(m, n); };
    struct Case {
        const char* sequence;
        bool changed;
        const char* after;
    } cases[] = {
        {"1*a b a", false, "1*a b a"},  // b.a = 0.5 blocks the pair
        {"1*a c a", true, "-2*c"},      // one exchange past c, a a = 2
        {"1*a b a c c", true, "3*a b a"},
        {"1*c a c", true, "-3*a"},  // c passes the orthogonal a: sign -1, c c = 3
        {"1*a c b c", true, "-3*a b"},
        {"2*c d a d", true, "0"},  // the null d meets itself: the whole sequence is 0
        {"5", false, "5"},
    };
    for (const auto& c : cases) {
        VectorNumbering numbering;
        VectorSequence v;
        ParseSequence(v, numbering, c.sequence, make);
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // cases. The return value is separate: it tells success, also when no pair was found.
        bool changed = !c.changed;
        ASSERT_TRUE(GeometricAlgebra::CancelOnePair(v, numbering, changed)) << c.sequence;
        EXPECT_EQ(changed, c.changed) << c.sequence;
        EXPECT_EQ(DescribeSequence(v, numbering), c.after) << c.sequence;
    }
}

TEST(VectorSequenceTest, SumMergesLikeSequencesNewestFirst) {
    VectorNumbering numbering;
    SumOfSequences s(numbering);
    // The coefficients 1 and 3 of e1 e2 merge to 4 in the term already there. Merging does not
    // move a term, so it remains the oldest and is listed last.
    const char* terms[] = {"1*e1 e2", "2*e2 e1", "3*e1 e2", "0*e3", "4", "-2*e2 e1"};
    for (const char* t : terms) {
        VectorSequence v;
        ParseSequence(v, numbering, t);
        ASSERT_TRUE(s.Add(v));
    }
    // e1 e2 and e2 e1 are different sequences; the zero term is not inserted; e2 e1 cancels out.
    EXPECT_EQ(DescribeSum(s, numbering), "4 + 4*e1 e2");
    // A sequence that cancelled out comes back as the newest term.
    VectorSequence again;
    ParseSequence(again, numbering, "1*e2 e1");
    ASSERT_TRUE(s.Add(again));
    EXPECT_EQ(DescribeSum(s, numbering), "1*e2 e1 + 4 + 4*e1 e2");
    ASSERT_TRUE(s.Scale(RationalExpression(0.5)));
    EXPECT_EQ(DescribeSum(s, numbering), "0.5*e2 e1 + 2 + 2*e1 e2");
    // The sum is its own argument here: each term meets itself and doubles, 0.5 to 1 and 2 to 4,
    // and the order stays.
    ASSERT_TRUE(s.AddSum(s));
    EXPECT_EQ(DescribeSum(s, numbering), "1*e2 e1 + 4 + 4*e1 e2");
    // Reversed, e2 e1 and e1 e2 trade sequences in place, and like terms still meet.
    s.Reverse();
    EXPECT_EQ(DescribeSum(s, numbering), "1*e1 e2 + 4 + 4*e2 e1");
    ParseSequence(again, numbering, "2*e2 e1");
    // The 2 must join the last term, 4 + 2 = 6, which was e1 e2 before the reversal. Matching by
    // the old contents would have hit the front term and given 3.
    ASSERT_TRUE(s.Add(again));
    EXPECT_EQ(DescribeSum(s, numbering), "1*e1 e2 + 4 + 6*e2 e1");
}

TEST(VectorSequenceTest, BladesRewrittenAsSequences) {
    struct Case {
        const char *blade, *sequences;
    } cases[] = {
        {"3", "3"},
        {"2*e1", "2*e1"},
        {"0", "0"},  // put in directly: one term with coefficient 0
        {"1*e1^e2", "1*e1 e2"},
        {"1*ni^no", "1 + 1*ni no"},           // ni ^ no = ni no - ni . no
        {"2*e1^ni^no", "2*e1 ni no + 2*e1"},  // e1 times (2 + 2 ni no), the newest term first
    };
    for (const auto& c : cases) {
        Blade b;
        ParseBlade(b, c.blade, BuiltinVector);
        // Starts empty: AssignBlade numbers the vectors of the blade itself.
        VectorNumbering numbering;
        SumOfSequences s(numbering);
        ASSERT_TRUE(s.AssignBlade(b)) << c.blade;
        EXPECT_EQ(DescribeSum(s, numbering), c.sequences) << c.blade;
    }
    // The terms of a sum of blades are merged, the newest in front.
    SumOfBlades x;
    Parse(x, "1 + 1*e1 + 1*e1^e2");
    VectorNumbering numbering;
    SumOfSequences s(numbering);
    ASSERT_TRUE(s.AssignSumOfBlades(x));
    EXPECT_EQ(DescribeSum(s, numbering), "1*e1 e2 + 1*e1 + 1");
    // The number 0 is one scalar blade with coefficient 0, which the merge drops.
    x.AssignNumber(0.0);
    // s still holds the three terms from above, so the expected "empty" also shows that assigning
    // replaces the old contents.
    ASSERT_TRUE(s.AssignSumOfBlades(x));
    EXPECT_EQ(DescribeSum(s, numbering), "empty");
}

TEST(VectorSequenceTest, SequencesRewrittenAsBlades) {
    struct Case {
        // The way back from sequences to blades. With no.ni = -1 and no no = 0, no ni no is
        // 2(no.ni) no = -2 no. In 2 e1 no e1 ni the two e1 cancel past no with sign -1, leaving -2
        // no ni = 2 + 2 ni^no.
        const char *sequence, *blades;
    } cases[] = {
        {"3", "3"},
        {"2*e1", "2*e1"},
        {"1*e2 e1", "-1*e1^e2"},
        {"1*no ni", "-1 + -1*ni^no"},
        {"1*ni no", "-1 + 1*ni^no"},
        {"1*no ni no", "-2*no"},
        {"1*e1 e2 e1", "-1*e2"},
        {"2*e1 no e1 ni", "2 + 2*ni^no"},
    };
    for (const auto& c : cases) {
        VectorNumbering numbering;
        VectorSequence v;
        ParseSequence(v, numbering, c.sequence);
        SumOfBlades m;
        ASSERT_TRUE(GeometricAlgebra::AssignSequenceBlades(m, v, numbering)) << c.sequence;
        EXPECT_EQ(Describe(m), c.blades) << c.sequence;
    }
}

// ---- geometric product and reverse ----

TEST(GeometricProductTest, BuiltinBasisTable) {
    // Parts of different grade can arise from one pair of blades: (e1^nob) nib = e1 (nob.nib +
    // nob^nib) = -e1 - e1^nib^nob, as nob.nib is -1. Two factors that are not zero can also give
    // zero: (1 + e1)(1 - e1) = 1 - e1 e1 = 0.
    struct Case {
        const char *x, *y, *product;
    } cases[] = {
        {"1*e1", "1*e1", "1"},
        {"1*e1", "1*e2", "1*e1^e2"},
        {"1*e2", "1*e1", "-1*e1^e2"},
        {"2", "1*e1", "2*e1"},
        {"1*e1^e2", "1*e1^e2", "-1"},
        {"1*no", "1*ni", "-1 + -1*ni^no"},
        {"1*ni", "1*no", "-1 + 1*ni^no"},
        {"1*no", "1*no", "0"},
        {"1*ni^no", "1*ni^no", "1"},
        {"1*e1^no", "1*e1", "-1*no"},
        {"1*e1 + 1*e2", "1*e1 + -1*e2", "-2*e1^e2"},
        {"1 + 1*e1", "1 + -1*e1", "0"},
        {"1*e1^e2^e3", "1*e3", "1*e1^e2"},
        {"1*e1^nob", "1*nib", "-1*e1 + -1*e1^nib^nob"},
        {"1*e1", "0", "0"},
        {"0", "1*e1^e2", "0"},
    };
    for (const auto& c : cases) {
        SumOfBlades x, y, r;
        Parse(x, c.x);
        Parse(y, c.y);
        ASSERT_TRUE(r.AssignGeometricProduct(x, y)) << c.x << " * " << c.y;
        EXPECT_EQ(Describe(r), c.product) << c.x << " * " << c.y;
        // Checked for each case, including the zero results, because the text comparison alone
        // does not ask for this state.
        EXPECT_TRUE(r.IsCanonical());
    }
}

TEST(GeometricProductTest, NullVectorsBothWaysRound) {
    // no (ni no) = -2 no: the term no ni no keeps both no, and the way back to blades gives -2 no.
    SumOfBlades no, ni, niNo, noNi, left, right;
    Parse(no, "1*no");
    Parse(ni, "1*ni");
    ASSERT_TRUE(niNo.AssignGeometricProduct(ni, no));
    ASSERT_TRUE(noNi.AssignGeometricProduct(no, ni));
    // Both groupings of no ni no must agree. The two no may not be cancelled as a null pair while
    // ni, which is not orthogonal to them, stands between them.
    ASSERT_TRUE(left.AssignGeometricProduct(no, niNo));
    ASSERT_TRUE(right.AssignGeometricProduct(noNi, no));
    EXPECT_EQ(Describe(left), "-2*no");
    EXPECT_EQ(Describe(right), "-2*no");
    EXPECT_EQ(Plain(noNi), "-1.00 + -ni^no");
}

TEST(GeometricProductTest, ZeroOneAndOperands) {
    SumOfBlades x, one, zero, number0, r;
    Parse(x, "2 + 1*e1 + -3*e1^no + 1*ni");
    one.AssignNumber(1.0);
    number0.AssignNumber(0.0);
    // Zero comes in two forms: zero has no blades, while number0 has one scalar blade with
    // coefficient 0. A product with either must end with no blades.
    ASSERT_TRUE(r.AssignGeometricProduct(x, zero));
    EXPECT_EQ(r.blades.count, 0);
    ASSERT_TRUE(r.AssignGeometricProduct(number0, x));
    EXPECT_EQ(r.blades.count, 0);
    ASSERT_TRUE(r.AssignGeometricProduct(x, one));
    // Comparing texts demands the same blades in the same order, which is stricter than an equal
    // value.
    EXPECT_EQ(Describe(r), Describe(x));
    ASSERT_TRUE(r.AssignGeometricProduct(one, x));
    EXPECT_EQ(Describe(r), Describe(x));
    // Refused on both sides, so code that wants x = x*y at this level has to compute into another
    // object first.
    EXPECT_FALSE(x.AssignGeometricProduct(x, one));
    EXPECT_FALSE(x.AssignGeometricProduct(one, x));
}

TEST(GeometricProductTest, SymbolicCoefficients) {
    // (x e1 + y e2)(x e1 - y e2) = x^2 - y^2 - 2 x y e1^e2
    SumOfBlades a, b, r;
    RationalExpression x, y, minusY;
    x.numerator.AssignVariable("x");
    y.numerator.AssignVariable("y");
    minusY.AssignProduct(y, RationalExpression(-1.0));
    Blade e1, e2;
    ParseBlade(e1, "e1", BuiltinVector);
    ParseBlade(e2, "e2", BuiltinVector);
    Blade t;
    // Scale changes t in place, so t is assigned afresh before each use. The second AddBlade on
    // this line needs t to be unchanged by the first.
    t.Assign(e1), t.Scale(x), a.AddBlade(t), b.AddBlade(t);
    t.Assign(e2), t.Scale(y), a.AddBlade(t);
    t.Assign(e2), t.Scale(minusY), b.AddBlade(t);
    ASSERT_TRUE(r.AssignGeometricProduct(a, b));
    SumOfBlades expected;
    RationalExpression xx, yy, scalar, xy;
    xx.AssignProduct(x, x);
    yy.AssignProduct(y, y);
    // Unlike the multivector product, the product of rational expressions is used here with its
    // result as an operand.
    yy.AssignProduct(yy, RationalExpression(-1.0));
    scalar.AssignSum(xx, yy);
    xy.AssignProduct(x, y);
    xy.AssignProduct(xy, RationalExpression(-2.0));
    expected.AssignScalar(scalar);
    Blade e12;
    ParseBlade(e12, "e1^e2", BuiltinVector);
    e12.Scale(xy);
    expected.AddBlade(e12);
    SumOfBlades difference;
    // Subtracting avoids depending on how a symbolic coefficient is ordered when printed. Equality
    // means that each blade cancels completely, down to a count of 0.
    ASSERT_TRUE(difference.AssignDifference(r, expected));
    EXPECT_EQ(difference.blades.count, 0) << Plain(r);
}

TEST(ReverseTest, BuiltinBasisTable) {
    struct Case {
        // The sign follows the grade k through k(k-1)/2 exchanges: 1 for grade 2 and 3 for grade 3
        // flip it, 6 for grade 4 does not. In a mixed sum each blade takes its own sign. The blade
        // ni^no flips like e1^e2 although its vectors are not orthogonal.
        const char *x, *reverse;
    } cases[] = {
        {"1*e1^e2", "-1*e1^e2"},
        {"1*e1^e2^e3", "-1*e1^e2^e3"},
        {"1 + 1*e1", "1 + 1*e1"},
        {"1*ni^no", "-1*ni^no"},
        {"1*e1^e2^e3^no", "1*e1^e2^e3^no"},
        {"2 + 3*e1^ni + 1*e2^e3^no", "2 + -3*e1^ni + -1*e2^e3^no"},
        {"0", "0"},
    };
    for (const auto& c : cases) {
        SumOfBlades x;
        Parse(x, c.x);
        ASSERT_TRUE(x.Reverse()) << c.x;
        EXPECT_EQ(Describe(x), c.reverse) << c.x;
    }
}

// ---- laws on seeded random multivectors ----

// Every coefficient of a - b within 1e-9.
::testing::AssertionResult Near(const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades d;
    if (!d.AssignDifference(a, b))
        return ::testing::AssertionFailure() << "difference failed";
    // Blades found in only one operand stay in the difference with their full coefficient, so they
    // are compared too. An empty difference passes without entering the loop.
    for (auto* it = d.blades.head; it; it = it->next) {
        double c = 0.0;
        // A coefficient that does not yield a number counts as a difference, whatever its size
        // would be.
        if (!static_cast<Blade*>(it)->coefficient.GetNumber(c) || std::fabs(c) > 1e-9) {
            return ::testing::AssertionFailure() << Describe(a) << "\n  differs from\n" << Describe(b);
        }
    }
    return ::testing::AssertionSuccess();
}

// A set of vectors to draw from: the names, and the factory that builds a vector from one of them.
// The text in what only labels failures.
struct LawMetric {
    const char* what;
    std::vector<std::string> names;
    VectorFactory make;
};

class LawsTest : public ::testing::Test {
  protected:
    LawsTest() {
        orthonormal = TestSupport::TestMetric::Orthonormal(4);
        // Squares of both signs, and one that is not of length 1, so a law that holds only for
        // unit vectors would fail here.
        mixed.Set("e1", "e1", 1.0).Set("e2", "e2", 1.0).Set("e3", "e3", -1.0).Set("e4", "e4", -2.0);
        // Non-orthogonal, with a null vector d and a negative square.
        skew.Set("a", "a", 1.0).Set("a", "b", 0.5).Set("b", "b", 2.0).Set("b", "c", 0.25).Set("c", "c", -1.0);
        // The square of d is never set and so is 0, while d still has products with a and c that
        // are not zero.
        skew.Set("c", "d", 1.0).Set("a", "d", -0.5);
        // The returned factory captures the metric by reference. That works because it is given
        // the fixture's own members, which live as long as metrics does; a temporary metric would
        // leave the factory dangling.
        auto from = [](const TestSupport::TestMetric& m) {
            return [&m](const std::string& n) -> Vector* { return new TestSupport::TestVector(m, n); };
        };
        // Each name list needs at least three entries, because RandomBlade takes up to three
        // different names from it.
        metrics = {
            {"orthonormal", {"e1", "e2", "e3", "e4"}, from(orthonormal)},
            {"mixed signature", {"e1", "e2", "e3", "e4"}, from(mixed)},
            {"built-in conformal", {"e1", "e2", "no", "ni", "nob"}, BuiltinVector},
            {"non-orthogonal", {"a", "b", "c", "d"}, from(skew)},
        };
    }

    // A blade of the given grade (or a random grade up to 3 when grade < 0) with an integer coefficient.
    void RandomBlade(Blade& b, const LawMetric& m, std::mt19937& rng, int grade = -1) {
        // A shuffled copy gives different names from its front, so no vector is repeated within a
        // blade, which would make the outer product zero.
        std::vector<std::string> names = m.names;
        std::shuffle(names.begin(), names.end(), rng);
        if (grade < 0)
            grade = std::uniform_int_distribution<int>(0, 3)(rng);
        // The size is 1 to 3 and the sign is drawn separately, so the coefficient is never 0.
        std::string text = std::to_string(std::uniform_int_distribution<int>(1, 3)(rng) *
                                          (std::uniform_int_distribution<int>(0, 1)(rng) ? 1 : -1));
        // Builds text such as -2*e3^e1. With grade 0 the loop adds nothing and the blade is a
        // plain number.
        for (int i = 0; i < grade; ++i) text += (i == 0 ? "*" : "^") + names[i];
        ParseBlade(b, text, m.make);
    }

    void RandomMultivector(SumOfBlades& x, const LawMetric& m, std::mt19937& rng) {
        x.AssignZero();
        int n = std::uniform_int_distribution<int>(1, 3)(rng);
        // Draws may repeat a blade, so the result can have fewer than n blades, or none when 2*e1
        // meets -2*e1.
        for (int i = 0; i < n; ++i) {
            Blade b;
            RandomBlade(b, m, rng);
            x.AddBlade(b);
        }
    }

    void RandomVector(SumOfBlades& x, const LawMetric& m, std::mt19937& rng) {
        x.AssignZero();
        for (const std::string& name : m.names) {
            // Each name gets a coefficient from -2 to 2. Zeros are allowed here, so the zero
            // vector can occur as well.
            Blade b;
            ParseBlade(b, std::to_string(std::uniform_int_distribution<int>(-2, 2)(rng)) + "*" + name,
                       m.make);
            x.AddBlade(b);
        }
    }

    // Runs law(seed) for seeds 1..count in every metric, tracing the metric and the seed.
    void ForEachSeed(int count, const std::function<void(const LawMetric&, std::mt19937&)>& law) {
        for (const LawMetric& m : metrics) {
            for (int seed = 1; seed <= count; ++seed) {
                SCOPED_TRACE(std::string(m.what) + ", seed " + std::to_string(seed));
                // A new generator for each seed makes a case depend on its seed alone, so a
                // reported failure can be repeated without running the seeds before it.
                std::mt19937 rng(seed);
                law(m, rng);
                // A failed ASSERT inside law leaves only the lambda, so the loop has to check for
                // itself. Stopping at the first failure keeps the output to one metric and seed.
                if (HasFailure())
                    return;
            }
        }
    }

    TestSupport::TestMetric orthonormal, mixed, skew;
    std::vector<LawMetric> metrics;
};

TEST_F(LawsTest, GeometricProductIsAssociative) {
    ForEachSeed(60, [&](const LawMetric& m, std::mt19937& rng) {
        SumOfBlades x, y, z, xy, yz, left, right;
        RandomMultivector(x, m, rng);
        RandomMultivector(y, m, rng);
        RandomMultivector(z, m, rng);
        ASSERT_TRUE(xy.AssignGeometricProduct(x, y));
        ASSERT_TRUE(yz.AssignGeometricProduct(y, z));
        // The inner products are kept in objects of their own, since a product cannot be written
        // over an operand. The two groupings take different routes through the reduction, so they
        // are compared with a tolerance.
        ASSERT_TRUE(left.AssignGeometricProduct(xy, z));
        ASSERT_TRUE(right.AssignGeometricProduct(x, yz));
        EXPECT_TRUE(Near(left, right)) << Describe(x) << " | " << Describe(y) << " | " << Describe(z);
        EXPECT_TRUE(left.IsCanonical());
    });
}

TEST_F(LawsTest, VectorProductIsInnerPlusOuter) {
    ForEachSeed(60, [&](const LawMetric& m, std::mt19937& rng) {
        SumOfBlades x, y, product, inner, outer, sum;
        // The law x y = x.y + x^y is used for vectors only, with the scalar part from the inner
        // and the grade 2 part from the outer product. General multivectors would not satisfy it.
        RandomVector(x, m, rng);
        RandomVector(y, m, rng);
        ASSERT_TRUE(product.AssignGeometricProduct(x, y));
        ASSERT_TRUE(inner.AssignInnerProduct(x, y));
        ASSERT_TRUE(outer.AssignOuterProduct(x, y));
        sum.Assign(inner);
        sum.AddSum(outer);
        EXPECT_TRUE(Near(product, sum)) << Describe(x) << " | " << Describe(y);
    });
}

TEST_F(LawsTest, OuterProductOfBladesIsTheTopGradePart) {
    ForEachSeed(80, [&](const LawMetric& m, std::mt19937& rng) {
        Blade a, b;
        RandomBlade(a, m, rng);
        RandomBlade(b, m, rng);
        SumOfBlades x, y, product, part, outer;
        x.AddBlade(a);
        y.AddBlade(b);
        ASSERT_TRUE(product.AssignGeometricProduct(x, y));
        // When the blades share a direction, as e1 and e1^e2 do, the product has no part of grade
        // 3 and the outer product must be zero as well. The same holds when the grades add up to
        // more than the dimension.
        ASSERT_TRUE(part.AssignGradePart(a.Grade() + b.Grade(), product));
        ASSERT_TRUE(outer.AssignOuterProduct(x, y));
        EXPECT_TRUE(Near(outer, part)) << Describe(x) << " ^ " << Describe(y);
    });
}

TEST_F(LawsTest, ContractionWithAVectorIsTheLowerGradePart) {
    ForEachSeed(80, [&](const LawMetric& m, std::mt19937& rng) {
        Blade b, v;
        // Grade 0 is left out, because the part of grade b.Grade() - 1 is taken below and must not
        // be negative.
        RandomBlade(b, m, rng, std::uniform_int_distribution<int>(1, 3)(rng));
        RandomBlade(v, m, rng, 1);
        SumOfBlades x, vector, left, right, vx, xv, leftPart, rightPart;
        x.AddBlade(b);
        vector.AddBlade(v);
        ASSERT_TRUE(left.AssignInnerProduct(vector, x));
        ASSERT_TRUE(right.AssignInnerProduct(x, vector));
        ASSERT_TRUE(vx.AssignGeometricProduct(vector, x));
        ASSERT_TRUE(xv.AssignGeometricProduct(x, vector));
        ASSERT_TRUE(leftPart.AssignGradePart(b.Grade() - 1, vx));
        ASSERT_TRUE(rightPart.AssignGradePart(b.Grade() - 1, xv));
        EXPECT_TRUE(Near(left, leftPart)) << Describe(vector) << " . " << Describe(x);
        EXPECT_TRUE(Near(right, rightPart)) << Describe(x) << " . " << Describe(vector);
        // The same through the vector overloads.
        SumOfBlades direct;
        // The overload takes the bare vector, without the coefficient of its blade. For v = -2*e3
        // it contracts with e3 alone, so the result is scaled by -2 before the comparison.
        ASSERT_TRUE(direct.AssignInnerProduct(*static_cast<Vector*>(v.vectors.head), x));
        direct.Scale(v.coefficient);
        EXPECT_TRUE(Near(direct, left));
    });
}

TEST_F(LawsTest, ContractionOfBladesIsTheGradeDifferencePart) {
    ForEachSeed(80, [&](const LawMetric& m, std::mt19937& rng) {
        Blade a, b;
        RandomBlade(a, m, rng);
        RandomBlade(b, m, rng);
        SumOfBlades x, y, product, part, inner;
        x.AddBlade(a);
        y.AddBlade(b);
        ASSERT_TRUE(product.AssignGeometricProduct(x, y));
        // The absolute value covers both orders of the grades. Scalars are included: for 2 and
        // 3*e1 the part of grade 1 is 6*e1, so the inner product with a number must be ordinary
        // multiplication and not zero.
        ASSERT_TRUE(part.AssignGradePart(std::abs(b.Grade() - a.Grade()), product));
        ASSERT_TRUE(inner.AssignInnerProduct(x, y));
        EXPECT_TRUE(Near(inner, part)) << Describe(x) << " . " << Describe(y);
    });
}

TEST_F(LawsTest, ReverseOfAProductIsTheProductOfReversesSwapped) {
    ForEachSeed(60, [&](const LawMetric& m, std::mt19937& rng) {
        SumOfBlades x, y, xy, rx, ry, product;
        RandomMultivector(x, m, rng);
        RandomMultivector(y, m, rng);
        ASSERT_TRUE(xy.AssignGeometricProduct(x, y));
        ASSERT_TRUE(xy.Reverse());
        // Reverse works in place, so copies are reversed, and x and y stay as they were for the
        // failure message.
        rx.Assign(x);
        ry.Assign(y);
        ASSERT_TRUE(rx.Reverse());
        ASSERT_TRUE(ry.Reverse());
        // The order is swapped on purpose: the reverse of x y is the reverse of y times the
        // reverse of x.
        ASSERT_TRUE(product.AssignGeometricProduct(ry, rx));
        EXPECT_TRUE(Near(xy, product)) << Describe(x) << " | " << Describe(y);
    });
}

TEST_F(LawsTest, ReverseOfABladeHasTheSignOfItsGrade) {
    ForEachSeed(40, [&](const LawMetric& m, std::mt19937& rng) {
        Blade b;
        RandomBlade(b, m, rng);
        SumOfBlades x, expected;
        x.AddBlade(b);
        expected.Assign(x);
        int k = b.Grade();
        // Turning k vectors around takes k(k-1)/2 exchanges, each with a sign change. Of the
        // grades drawn here, 0 to 3, only 2 and 3 give an odd number.
        if ((k * (k - 1) / 2) % 2 != 0)
            expected.Scale(RationalExpression(-1.0));
        ASSERT_TRUE(x.Reverse());
        EXPECT_TRUE(Near(x, expected)) << Describe(expected);
        // Two more reversals undo each other, so after three in total the result must equal the
        // one after the first.
        ASSERT_TRUE(x.Reverse());
        ASSERT_TRUE(x.Reverse());
        EXPECT_TRUE(Near(x, expected));
    });
}

}  // namespace
