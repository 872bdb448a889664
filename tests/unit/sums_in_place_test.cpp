// Sums built in place: the one-walk merge of AddSum and the blade accumulator of text chains against
// the blade-by-blade additions they replace, with odd names whose sort keys collide, and the messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/blade_accumulator.h"
#include "geometry/sum_of_blades.h"
#include "support/ga_session.h"
#include "support/recorded_products.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::BladeAccumulator;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;
using Utilities::List;
using TestSupport::ParseInput;
using TestSupport::Structure;

namespace {

// Vectors "a", "b" and "a^b": the blade a^b and the vector named "a^b" share the sort key "a^b".
const TestSupport::TestMetric& OddMetric() {
    static const TestSupport::TestMetric metric = [] {
        TestSupport::TestMetric m;
        m.Set("a", "a", 1.0).Set("b", "b", 1.0);
        return m;
    }();
    return metric;
}

// Sums as blade-by-blade additions: the way every sum was built before.
void AddOneByOne(SumOfBlades& into, const SumOfBlades& src) {
    for (const auto* it = src.blades.head; it; it = it->next) ASSERT_TRUE(into.AddBlade(*static_cast<const Blade*>(it)));
}

struct SumCase {
    const char* x;
    const char* y;
};

const SumCase kSumCases[] = {
    {"1*e1 + 2*e2", "3*e3 + -2*e2"},
    {"2 + 1*e1^e2", "-2 + -1*e1^e2"},  // everything cancels
    {"1*e2 + 1*e3", "1*e1 + 1*e1^e2 + 1*e4 + 1*e5"},
    {"$a*e1 + $b*e2", "$b*e1 + -1*$a*e2"},
    {"0.1*e1 + 0.2*e1^e3", "0.7*e1 + 0.3*e1^e3 + 0.5"},
    {"1*a^b + 2*b", "3*a^b + 4*a + 5*b"},
    {"0 + 1*e1", "0"},
    {"1*e3^e2 + 1*e2^e3", "1*e2^e1"},
};

TEST(SumsInPlace, MergeEqualsBladeByBladeAdditions) {
    for (const SumCase& c : kSumCases) {
        SumOfBlades x, y, merged, reference;
        ParseInput(x, c.x, OddMetric());
        ParseInput(y, c.y, OddMetric());
        ASSERT_TRUE(merged.AddSum(x));
        ASSERT_TRUE(merged.AddSum(y));
        AddOneByOne(reference, x);
        AddOneByOne(reference, y);
        EXPECT_EQ(Structure(merged), Structure(reference)) << c.x << " + " << c.y;
        EXPECT_TRUE(merged.IsCanonical()) << c.x << " + " << c.y;
    }
}

// a + b as the module's sum makes it (one copy, bisection) against two merges into an empty sum.
std::string TwoMerges(const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades r;
    EXPECT_TRUE(r.AddSum(a));
    EXPECT_TRUE(r.AddSum(b));
    return Structure(r);
}

std::string AssignedSum(const SumOfBlades& a, const SumOfBlades& b) {
    SumOfBlades r;
    ParseInput(r, "7*e9", OddMetric());  // what r held before goes
    EXPECT_TRUE(r.AssignSum(a, b));
    EXPECT_TRUE(r.IsCanonical());
    return Structure(r);
}

TEST(SumsInPlace, AssignSumEqualsTwoMergesInEitherOrder) {
    for (const SumCase& c : kSumCases) {
        SumOfBlades x, y;
        ParseInput(x, c.x, OddMetric());
        ParseInput(y, c.y, OddMetric());
        EXPECT_EQ(AssignedSum(x, y), TwoMerges(x, y)) << c.x << " + " << c.y;
        EXPECT_EQ(AssignedSum(y, x), TwoMerges(y, x)) << c.y << " + " << c.x;
    }
    // Operands that are not strictly in order take the merge: a zero scalar, a blade left unsorted.
    SumOfBlades zero, unsorted, y;
    zero.AssignNumber(0.0);
    ParseInput(y, "1*e1 + 2*e2 + 3*e1^e2", OddMetric());
    auto* raw = new Blade;
    unsorted.blades.InsertAfter(raw, nullptr);
    raw->coefficient.AssignNumber(5.0);
    raw->vectors.InsertAfter(new TestSupport::TestVector(OddMetric(), "e2"), nullptr);
    raw->vectors.InsertAfter(new TestSupport::TestVector(OddMetric(), "e1"), raw->vectors.tail);
    ASSERT_FALSE(static_cast<const Blade*>(unsorted.blades.head)->canonical);
    EXPECT_EQ(AssignedSum(zero, y), TwoMerges(zero, y));
    EXPECT_EQ(AssignedSum(y, zero), TwoMerges(y, zero));
    EXPECT_EQ(AssignedSum(unsorted, y), "e1=0x1p+0;e1^e2=-0x1p+1;e2=0x1p+1");
    EXPECT_EQ(AssignedSum(y, unsorted), TwoMerges(y, unsorted));
    // The larger operand found out of order only at its middle or its end, after blades were copied.
    for (int at : {1, 3}) {
        SumOfBlades late, copy, merged;
        ParseInput(late, "1*e1 + 2*e2 + 3*e3", OddMetric());
        auto* odd = new Blade;
        odd->coefficient.AssignNumber(at == 1 ? 0.0 : 4.0);
        odd->vectors.InsertAfter(new TestSupport::TestVector(OddMetric(), at == 1 ? "e1^x" : "e0"), nullptr);
        odd->canonical = true;
        List::Item* before = late.blades.head;
        for (int i = 1; i < at && before; ++i) before = before->next;
        late.blades.InsertAfter(odd, before);
        SumOfBlades small;
        ParseInput(small, "5*e2", OddMetric());
        EXPECT_EQ(AssignedSum(late, small), TwoMerges(late, small)) << at;
        EXPECT_EQ(AssignedSum(small, late), TwoMerges(small, late)) << at;
        ASSERT_TRUE(copy.Assign(late));
        ASSERT_TRUE(merged.AddSum(late));
        EXPECT_EQ(Structure(copy), Structure(merged)) << at;
        EXPECT_TRUE(copy.IsCanonical()) << at;
    }
}

TEST(SumsInPlace, AssignSumAddsTheLeftCoefficientFirst) {
    // a + a^2 keeps its terms as a^2, a; a^2 + a as a, a^2. The right operand is the larger here, so
    // it is the one copied, and its coefficient must still come second.
    RationalExpression a, square;
    a.numerator.AssignVariable("a");
    ASSERT_TRUE(square.AssignProduct(a, a));
    SumOfBlades x, y;
    Blade b;
    Utilities::List one;
    one.InsertAfter(new TestSupport::TestVector(OddMetric(), "e1"), nullptr);
    ASSERT_TRUE(b.AssignVectors(one, a));
    ASSERT_TRUE(x.AddBlade(b));
    ParseInput(y, "1*e2 + 1*e3", OddMetric());
    ASSERT_TRUE(b.coefficient.Assign(square));
    ASSERT_TRUE(y.AddBlade(b));
    EXPECT_EQ(AssignedSum(x, y), TwoMerges(x, y));
    EXPECT_EQ(AssignedSum(y, x), TwoMerges(y, x));
    EXPECT_NE(TwoMerges(x, y), TwoMerges(y, x));
}

TEST(SumsInPlace, AssignSumOfManyBladesAndOfItself) {
    // Random sums over eight vectors, some blades shared, some cancelling, in both orders and sizes.
    const char* names[] = {"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"};
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 60; ++round) {
        SumOfBlades x, y;
        for (SumOfBlades* m : {&x, &y}) {
            int count = static_cast<int>(next() % (m == &x ? 40 : 6));
            std::string text;
            for (int i = 0; i < count; ++i) {
                unsigned mask = next() % 256;
                std::string blade;
                for (int v = 0; v < 8; ++v) {
                    if (mask & (1u << v))
                        blade += (blade.empty() ? "" : "^") + std::string(names[v]);
                }
                int c = static_cast<int>(next() % 5) - 2;
                text += (text.empty() ? "" : " + ") + std::to_string(c == 0 ? 1 : c) + (blade.empty() ? "" : "*" + blade);
            }
            if (!text.empty())
                ParseInput(*m, text, OddMetric());
        }
        SumOfBlades negated;
        ASSERT_TRUE(negated.Assign(x));
        ASSERT_TRUE(negated.Scale(RationalExpression(-1.0)));
        EXPECT_EQ(AssignedSum(x, y), TwoMerges(x, y)) << round;
        EXPECT_EQ(AssignedSum(y, x), TwoMerges(y, x)) << round;
        EXPECT_EQ(AssignedSum(x, negated), "") << round;
        EXPECT_EQ(AssignedSum(x, x), TwoMerges(x, x)) << round;
        SumOfBlades self;
        ASSERT_TRUE(self.Assign(x));
        ASSERT_TRUE(self.AssignSum(self, y));
        EXPECT_EQ(Structure(self), TwoMerges(x, y)) << round;
        ASSERT_TRUE(self.Assign(y));
        ASSERT_TRUE(self.AssignSum(x, self));
        EXPECT_EQ(Structure(self), TwoMerges(x, y)) << round;
    }
}

TEST(SumsInPlace, CollidingSortKeysStayApartInInsertionOrder) {
    // The vector named "a^b" and the blade a^b: both kept, the later one first, as AddBlade puts them.
    SumOfBlades sum;
    Utilities::List single;
    single.InsertAfter(new TestSupport::TestVector(OddMetric(), "a^b"), nullptr);
    Blade named;
    named.AssignVectors(single, ScalarAlgebra::RationalExpression(2.0));
    SumOfBlades x, y;
    ParseInput(x, "1*a^b + 1*b", OddMetric());
    y.AddBlade(named);
    ASSERT_TRUE(sum.AddSum(x));
    ASSERT_TRUE(sum.AddSum(y));
    ASSERT_TRUE(sum.AddSum(x));
    EXPECT_EQ(Structure(sum), "a^b=0x1p+1;a^b=0x1p+1;b=0x1p+1");
    EXPECT_EQ(static_cast<const Blade*>(sum.blades.head)->Grade(), 1);

    BladeAccumulator accumulator;
    SumOfBlades copy1, copy2, copy3, out;
    copy1.Assign(x);
    copy2.Assign(y);
    copy3.Assign(x);
    ASSERT_TRUE(accumulator.Take(copy1, false));
    ASSERT_TRUE(accumulator.Take(copy2, false));
    ASSERT_TRUE(accumulator.Take(copy3, true));
    accumulator.Finish(out);
    EXPECT_EQ(Structure(out), "a^b=0x1p+1");
    EXPECT_EQ(copy1.blades.count + copy2.blades.count + copy3.blades.count, 0);

    // The same key in a sum of one bisection: the right operand's blade first, whichever is copied.
    EXPECT_EQ(AssignedSum(x, y), TwoMerges(x, y));
    EXPECT_EQ(AssignedSum(y, x), TwoMerges(y, x));
    EXPECT_EQ(AssignedSum(y, x), "a^b=0x1p+0;a^b=0x1p+1;b=0x1p+0");
}

TEST(SumsInPlace, AccumulatorEqualsNodeByNodeSums) {
    for (const SumCase& c : kSumCases) {
        for (bool subtract : {false, true}) {
            SumOfBlades x, y, reference, out;
            ParseInput(x, c.x, OddMetric());
            ParseInput(y, c.y, OddMetric());
            if (subtract) {
                ASSERT_TRUE(reference.AssignDifference(x, y));
            } else {
                ASSERT_TRUE(reference.AddSum(x) && reference.AddSum(y));
            }
            BladeAccumulator accumulator;
            ASSERT_TRUE(accumulator.Take(x, false));
            ASSERT_TRUE(accumulator.Take(y, subtract));
            accumulator.Finish(out);
            EXPECT_EQ(Structure(out), Structure(reference)) << c.x << (subtract ? " - " : " + ") << c.y;
        }
    }
}

// A chain in one text against the same operands summed one assignment at a time.
TEST(SumsInPlace, TextChainsEqualStepwiseSums) {
    const std::vector<std::vector<std::string>> chains = {
        {"e1", "+", "e2", "+", "e3", "-", "e1"},
        {"2", "+", "e1^e2", "-", "2", "-", "e1^e2"},
        {"0", "+", "e1", "+", "0"},
        {"$a*e1", "+", "$b*e2", "-", "$a*e1", "+", "(e1 + e2)*e3", "-", "e2^e3"},
        {"0.1*no", "+", "0.2*ni", "+", "0.3*no", "-", "0.4*ni^no", "+", "1e300*e0", "+", "1e300*e0"},
        {"x = e1", "+", "e2", "+", "x"},
    };
    for (const auto& chain : chains) {
        TestSupport::GaSession together, stepwise;
        std::string text = chain[0];
        for (std::size_t i = 1; i < chain.size(); i += 2) text += " " + chain[i] + " " + chain[i + 1];
        std::string expected = stepwise.Value("t = " + chain[0]);
        for (std::size_t i = 1; i < chain.size(); i += 2) expected = stepwise.Value("t = t " + chain[i] + " (" + chain[i + 1] + ")");
        if (chain[0] == "x = e1")
            continue;  // an assignment inside the first operand: checked below
        EXPECT_EQ(together.Value(text), expected) << text;
    }
    TestSupport::GaSession session;
    EXPECT_EQ(session.Value("(x = e1) + e2 + x"), "2.00*e1 + e2");
    EXPECT_EQ(session.Value("x"), "e1");
}

// A failure inside a chain gives the messages of the nodes one by one, innermost first.
TEST(SumsInPlace, ChainFailuresKeepTheirMessages) {
    struct Case {
        const char* text;
        std::vector<std::string> errors;
    };
    const std::string left = "Failed to evaluate left operand of binary operator.";
    const std::string right = "Failed to evaluate right operand of binary operator.";
    const std::string operands = "Failed to evaluate binary operator operands.";
    TestSupport::GaSession probe;
    std::vector<std::string> missing = probe.Run("nosuchvariable").errors;
    ASSERT_FALSE(missing.empty());
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = missing;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const Case cases[] = {
        {"nosuchvariable + e1 + e2", with({left, operands, left, operands})},
        {"e1 + nosuchvariable + e2", with({right, operands, left, operands})},
        {"e1 + e2 - nosuchvariable", with({right, operands})},
        {"e1 - e2 + e3 + nosuchvariable + e1", with({right, operands, left, operands})},
    };
    for (const Case& c : cases) {
        TestSupport::GaSession session;
        TestSupport::GaOutcome outcome = session.Run(c.text);
        EXPECT_FALSE(outcome.ok) << c.text;
        EXPECT_EQ(outcome.errors, c.errors) << c.text;
    }
}

// The names v00 .. v39: their sort keys are their index order.
std::string Name(int i) {
    return std::string("v") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
}

// One small sum after another added into one sum: each step against the same blades added one by one,
// for sums growing at the end, at the front, alternately at both ends and in the middle, like blades
// taking sums (and leaving at 0), and keys that collide.
TEST(SumsInPlace, GrowingOneSumEqualsBladeByBladeAdditions) {
    std::vector<std::pair<std::string, std::vector<std::string>>> sequences;
    std::vector<std::string> up, down, ends, middle, cancelling;
    for (int i = 0; i < 40; ++i) {
        up.push_back("1*" + Name(i));
        down.push_back("1*" + Name(39 - i));
        ends.push_back("1*" + Name(i % 2 ? 39 - i / 2 : i / 2));
    }
    for (int i = 0; i < 40; ++i) middle.push_back(std::to_string(i + 1) + "*" + Name(i < 20 ? 2 * i : 2 * (i - 20) + 1));
    for (int i = 0; i < 20; ++i) {
        cancelling.push_back("1*" + Name(i) + " + 2*" + Name(39 - i));
        cancelling.push_back("-1*" + Name(i) + " + 0.5*" + Name(20));
    }
    sequences.push_back({"up", up});
    sequences.push_back({"down", down});
    sequences.push_back({"ends", ends});
    sequences.push_back({"middle", middle});
    sequences.push_back({"cancelling", cancelling});
    sequences.push_back({"grades", {"1*v10^v20", "2", "1*v10", "3*v10^v20 + 1*v05^v30", "-4*v10^v20", "-2", "1*v00^v01^v02"}});
    sequences.push_back({"colliding", {"1*a^b + 1*b", "3*a", "-1*b + 2*a^b", "1*a^b^c"}});
    for (const auto& sequence : sequences) {
        SumOfBlades sum, reference;
        for (const std::string& text : sequence.second) {
            SumOfBlades x;
            ParseInput(x, text, OddMetric());
            ASSERT_TRUE(sum.AddSum(x));
            AddOneByOne(reference, x);
            ASSERT_EQ(Structure(sum), Structure(reference)) << sequence.first << ", after " << text;
        }
    }
    // The vector named "a^b" beside the blade a^b, added to a sum that grew by merges.
    SumOfBlades sum, reference, x, named;
    ParseInput(x, "1*a + 1*a^b + 1*b", OddMetric());
    Utilities::List single;
    single.InsertAfter(new TestSupport::TestVector(OddMetric(), "a^b"), nullptr);
    Blade blade;
    blade.AssignVectors(single, RationalExpression(5.0));
    named.AddBlade(blade);
    for (const SumOfBlades* part : {&x, &named, &x, &named}) {
        ASSERT_TRUE(sum.AddSum(*part));
        AddOneByOne(reference, *part);
        EXPECT_EQ(Structure(sum), Structure(reference));
    }
}

// A sum known to be in order from its last merge, then changed by hand: a blade linked in whose
// vectors are not in canonical order (v31, v30), or such a blade in place of another, so that the
// count stays. The next merge finds the sum unfit for one walk and adds blade by blade, as AddBlade
// does: v30^v31 is like the linked v31^v30, with the sign -1.
TEST(SumsInPlace, ASumChangedByHandIsCheckedAgain) {
    auto unordered = [] {
        auto* b = new Blade;
        b->vectors.InsertAfter(new TestSupport::TestVector(OddMetric(), "v31"), nullptr);
        b->vectors.InsertAfter(new TestSupport::TestVector(OddMetric(), "v30"), b->vectors.tail);
        b->coefficient.AssignNumber(7.0);
        b->canonical = false;
        return b;
    };
    const std::vector<std::function<void(SumOfBlades&)>> changes = {
        [&](SumOfBlades& m) { m.blades.InsertAfter(unordered(), m.blades.tail); },
        [&](SumOfBlades& m) {
            m.blades.Remove(m.blades.head, true);
            m.blades.InsertAfter(unordered(), m.blades.tail);
        },
    };
    SumOfBlades x;
    ParseInput(x, "1*v30^v31 + 1*v35", OddMetric());
    for (std::size_t k = 0; k < changes.size(); ++k) {
        SumOfBlades sum, reference, start;
        ParseInput(start, "1*v00 + 1*v10 + 1*v20", OddMetric());
        ASSERT_TRUE(sum.AddSum(start));
        ASSERT_TRUE(sum.AddSum(start));  // merged: known to be in order
        AddOneByOne(reference, start);
        AddOneByOne(reference, start);
        changes[k](sum);
        changes[k](reference);
        ASSERT_EQ(Structure(sum), Structure(reference)) << k;
        ASSERT_TRUE(sum.AddSum(x));
        AddOneByOne(reference, x);
        EXPECT_EQ(Structure(sum), Structure(reference)) << k;
        EXPECT_NE(Structure(sum).find("v31^v30=0x1.8p+2"), std::string::npos) << Structure(sum);
        EXPECT_FALSE(sum.IsInStrictKeyOrder()) << k;
    }
}

}  // namespace

namespace {

TEST(SumsInPlace, AssignMovingFromMovesOnlyWhatACopyWouldBe) {
    // In strict key order the blades move and the source ends empty; otherwise (the zero scalar, a
    // blade out of place, like blades, a coefficient 0) the result is AddSum's merge and the source
    // stays as it was.
    struct Case {
        const char* what;
        std::function<void(SumOfBlades&)> make;
        bool moved;
    };
    const Case cases[] = {
        {"in order", [](SumOfBlades& m) { ParseInput(m, "2 + 3*e1 + 1*e1^e2 + -1*e2", OddMetric()); }, true},
        {"empty", [](SumOfBlades&) {}, true},
        {"the number 0", [](SumOfBlades& m) { m.AssignNumber(0.0); }, false},
        {"out of place",
         [](SumOfBlades& m) {
             ParseInput(m, "1*e1 + 1*e2", OddMetric());
             m.blades.Reverse();
         },
         false},
        {"like blades",
         [](SumOfBlades& m) {
             SumOfBlades other;
             ParseInput(m, "1*e1", OddMetric());
             ParseInput(other, "2*e1", OddMetric());
             m.blades.AppendCopyOf(other.blades);
         },
         false},
    };
    for (const Case& c : cases) {
        SumOfBlades src, reference, moved;
        c.make(src);
        ASSERT_TRUE(reference.AddSum(src)) << c.what;
        const std::string before = Structure(src);
        ParseInput(moved, "7*e9", OddMetric());  // what moved held before goes
        ASSERT_TRUE(moved.AssignMovingFrom(src)) << c.what;
        EXPECT_EQ(Structure(moved), Structure(reference)) << c.what;
        EXPECT_EQ(Structure(src), c.moved ? "" : before) << c.what;
        EXPECT_TRUE(moved.IsCanonical()) << c.what;
    }
}

}  // namespace
