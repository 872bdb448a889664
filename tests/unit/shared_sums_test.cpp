// Sums of shared blades against the sums of blades in lists they stand for: random sums over many
// chunks, long chains of additions whose earlier sums must stay as they were, colliding sort keys,
// operands out of order, differences (the subtrahend negated in one copy), and a failing allocation
// at every step of a sum and of a negation.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "containers/node_pool.h"
#include "geometry/shared_sum_of_blades.h"
#include "geometry/sum_of_blades.h"
#include "support/allocation_hook.h"
#include "support/ga_session.h"
#include "support/recorded_products.h"
#include "support/test_vectors.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SharedSumOfBlades;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;
using TestSupport::ParseInput;
using TestSupport::Structure;

namespace {

// Ten vectors "a".."j" and the vector named "a^b", whose sort key is the blade a^b's.
const TestSupport::TestMetric& Metric() {
    static const TestSupport::TestMetric metric = [] {
        TestSupport::TestMetric m;
        for (char c = 'a'; c <= 'j'; ++c) m.Set(std::string(1, c), std::string(1, c), 1.0);
        return m;
    }();
    return metric;
}

std::string Listed(const SharedSumOfBlades& s) {
    SumOfBlades m;
    EXPECT_TRUE(s.CopyTo(m));
    EXPECT_TRUE(m.IsCanonical());
    EXPECT_EQ(s.Count(), static_cast<std::size_t>(m.blades.count));
    return Structure(m);
}

std::string ListSum(const SumOfBlades& x, const SumOfBlades& y) {
    SumOfBlades r;
    EXPECT_TRUE(r.AssignSum(x, y));
    return Structure(r);
}

std::string SharedSum(const SumOfBlades& x, const SumOfBlades& y) {
    SharedSumOfBlades a, b, r;
    EXPECT_TRUE(a.AssignCopyOf(x));
    EXPECT_TRUE(b.AssignCopyOf(y));
    r.AssignSum(a, b);
    return Listed(r);
}

// Seeded random sums over the vectors a..j: each blade at most once, coefficients -2..2 (0 read as
// 1), appended in sort-key order (the names joined by "^", compared bytewise) without any sum being
// built, so that large sums cost nothing to make.
class RandomSums {
  public:
    explicit RandomSums(unsigned seed) : seed_(seed) {}
    void Make(SumOfBlades& m, int most) {
        m.AssignZero();
        int count = static_cast<int>(Next() % static_cast<unsigned>(most + 1));
        std::map<std::string, std::string> keys;  // sort key -> names separated by spaces
        for (int i = 0; i < count; ++i) {
            unsigned mask = Next() % 1024;
            std::string key, names;
            for (int v = 0; v < 10; ++v) {
                if (mask & (1u << v)) {
                    key += (key.empty() ? "" : "^") + std::string(1, static_cast<char>('a' + v));
                    names += (names.empty() ? "" : " ") + std::string(1, static_cast<char>('a' + v));
                }
            }
            keys[key] = names;
        }
        for (const auto& entry : keys) {
            int c = static_cast<int>(Next() % 5) - 2;
            auto* blade = new Blade;
            TestSupport::MakeBlade(*blade, Metric(), c == 0 ? 1 : c, entry.second);
            m.blades.InsertAfter(blade, m.blades.tail);
        }
    }

  private:
    unsigned Next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) & 0x7fff;
    }
    unsigned seed_;
};

TEST(SharedSums, EqualListSumsOverManyChunks) {
    RandomSums random(2024);
    for (int round = 0; round < 40; ++round) {
        SumOfBlades x, y, negated;
        random.Make(x, 1500);  // up to some 800 blades in chunks of 64
        random.Make(y, round % 2 ? 8 : 300);
        ASSERT_TRUE(negated.Assign(x));
        ASSERT_TRUE(negated.Scale(RationalExpression(-1.0)));
        EXPECT_EQ(SharedSum(x, y), ListSum(x, y)) << round;
        EXPECT_EQ(SharedSum(y, x), ListSum(y, x)) << round;
        EXPECT_EQ(SharedSum(x, x), ListSum(x, x)) << round;
        EXPECT_EQ(SharedSum(x, negated), "") << round;
        SharedSumOfBlades self, other;
        ASSERT_TRUE(self.AssignCopyOf(x));
        ASSERT_TRUE(other.AssignCopyOf(y));
        self.AssignSum(self, other);
        EXPECT_EQ(Listed(self), ListSum(x, y)) << round;
        self.AssignSum(other, self);
        SumOfBlades xy;
        ASSERT_TRUE(xy.AssignSum(x, y));
        EXPECT_EQ(Listed(self), ListSum(y, xy)) << round;
    }
}

TEST(SharedSums, ChainsOfAdditionsLeaveEarlierSumsAsTheyWere) {
    // s = s + v, 400 times, at the end, in front and in the middle, some blades cancelling: each sum
    // equals the list sum, and every tenth one, kept, still reads as it did when it was made.
    RandomSums random(77);
    SumOfBlades list;
    auto shared = std::make_unique<SharedSumOfBlades>();
    ASSERT_TRUE(shared->AssignCopyOf(list));
    std::vector<std::unique_ptr<SharedSumOfBlades>> kept;
    std::vector<std::string> keptTexts;
    for (int step = 0; step < 400; ++step) {
        SumOfBlades v;
        random.Make(v, step % 7 == 0 ? 40 : 2);
        SharedSumOfBlades sv;
        ASSERT_TRUE(sv.AssignCopyOf(v));
        auto next = std::make_unique<SharedSumOfBlades>();
        next->AssignSum(*shared, sv);
        SumOfBlades sum;
        ASSERT_TRUE(sum.AssignSum(list, v));
        ASSERT_TRUE(list.Assign(sum));
        ASSERT_EQ(Listed(*next), Structure(list)) << step;
        if (step % 10 == 0) {
            kept.push_back(std::move(shared));
            keptTexts.push_back(Listed(*kept.back()));
        }
        shared = std::move(next);
    }
    EXPECT_GT(shared->Count(), 3u * SharedSumOfBlades::kChunkSize);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Listed(*kept[i]), keptTexts[i]) << i;
}

TEST(SharedSums, CollidingSortKeysAndRefusedOperands) {
    // The vector named "a^b" and the blade a^b share a key: the right operand's blade comes first.
    Utilities::List single;
    single.InsertAfter(new TestSupport::TestVector(Metric(), "a^b"), nullptr);
    Blade named;
    ASSERT_TRUE(named.AssignVectors(single, RationalExpression(2.0)));
    SumOfBlades x, y;
    ParseInput(x, "1*a^b + 1*b", Metric());
    ASSERT_TRUE(y.AddBlade(named));
    EXPECT_EQ(SharedSum(x, y), ListSum(x, y));
    EXPECT_EQ(SharedSum(y, x), ListSum(y, x));
    EXPECT_EQ(SharedSum(y, x), "a^b=0x1p+0;a^b=0x1p+1;b=0x1p+0");

    // Not in strict key order: the number 0 as a scalar blade of coefficient 0, a blade added out of
    // place. Refused, the sum left empty.
    SumOfBlades zero, unordered;
    ASSERT_TRUE(zero.AssignNumber(0.0));
    ParseInput(unordered, "1*a + 1*b", Metric());
    unordered.blades.Reverse();
    SharedSumOfBlades s;
    ASSERT_TRUE(s.AssignCopyOf(x));
    EXPECT_FALSE(s.AssignCopyOf(zero));
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_FALSE(s.AssignCopyOf(unordered));
    EXPECT_EQ(Listed(s), "");
}

// Runs step with the n-th allocation from now failing: true when it threw std::bad_alloc, which must
// leave no block it made behind (counted where blocks are not pooled).
template <typename Step>
bool ThrowsWithAllocationFailing(long n, Step step) {
    long liveBefore = hook.live;
    hook = AllocationHook{0, n, true, false, hook.live};
    bool threw = false;
    try {
        step();
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    hook.armed = false;
    if (threw && !Utilities::NodePool::kItemsPooled) {
        EXPECT_EQ(hook.live, liveBefore) << n;
    }
    return threw;
}

TEST(SharedSums, AFailedAllocationLeavesEverySumAsItWas) {
    RandomSums random(5);
    SumOfBlades x, y;
    random.Make(x, 300);
    random.Make(y, 30);
    SharedSumOfBlades a, b;
    ASSERT_TRUE(a.AssignCopyOf(x));
    ASSERT_TRUE(b.AssignCopyOf(y));
    const std::string textA = Listed(a), textB = Listed(b);
    const std::string expected = ListSum(x, y);
    long failures = 0;
    for (long n = 1;; ++n) {
        SharedSumOfBlades r;
        ASSERT_TRUE(r.AssignCopyOf(y));
        if (!ThrowsWithAllocationFailing(n, [&] { r.AssignSum(a, b); })) {
            EXPECT_EQ(Listed(r), expected);
            break;
        }
        ++failures;
        EXPECT_EQ(Listed(r), textB) << n;
        EXPECT_EQ(Listed(a), textA) << n;
    }
    EXPECT_GT(failures, 5);  // the chunk array, new chunks and new blades (fewer with the node pool on)
}

std::string ListDifference(const SumOfBlades& x, const SumOfBlades& y) {
    SumOfBlades r;
    EXPECT_TRUE(r.AssignDifference(x, y));
    return Structure(r);
}

// x - y as the module makes it of shared sums: the difference of two shared sums, or with y in its
// list, the sum with y's negated copy.
std::string SharedDifference(const SumOfBlades& x, const SumOfBlades& y, bool fromShared) {
    SharedSumOfBlades a, b, r;
    EXPECT_TRUE(a.AssignCopyOf(x));
    if (fromShared) {
        EXPECT_TRUE(b.AssignCopyOf(y));
        r.AssignDifference(a, b);
        EXPECT_EQ(Listed(b), Structure(y));
    } else {
        EXPECT_TRUE(b.AssignNegatedCopyOf(y));
        r.AssignSum(a, b);
    }
    EXPECT_EQ(Listed(a), Structure(x));
    return Listed(r);
}

TEST(SharedSums, DifferencesAreThoseOfLists) {
    // Random sums, larger and smaller subtrahends over many chunks, a sum less itself; then symbolic
    // coefficients, whose negation the polynomial product makes, tenths and empty operands.
    RandomSums random(31);
    std::vector<std::pair<SumOfBlades, SumOfBlades>> pairs(24);
    for (std::size_t k = 0; k < 20; ++k) {
        random.Make(pairs[k].first, k % 2 ? 1200 : 40);
        random.Make(pairs[k].second, k % 4 < 2 ? 600 : 5);
    }
    ParseInput(pairs[20].first, "$p*a + 2*a^b + 0.1*c^d^e + $q*j", Metric());
    ParseInput(pairs[20].second, "$p*a + -1*a^b + 0.2*c^d^e + $r*d + 0.30000000000000004*j", Metric());
    ParseInput(pairs[21].first, "0.1*a + 0.2*b", Metric());
    ParseInput(pairs[21].second, "$p*a + $p*$q*b + -0.7*c + 0.1*a^b^c^d^e^f^g^h^i^j", Metric());
    ParseInput(pairs[22].first, "1*a", Metric());
    ParseInput(pairs[23].second, "0.1*a + 0.1*b", Metric());
    int compared = 0;
    for (const auto& pair : pairs) {
        for (bool fromShared : {false, true}) {
            const SumOfBlades& x = pair.first;
            const SumOfBlades& y = pair.second;
            EXPECT_EQ(SharedDifference(x, y, fromShared), ListDifference(x, y)) << compared;
            EXPECT_EQ(SharedDifference(y, x, fromShared), ListDifference(y, x)) << compared;
            EXPECT_EQ(SharedDifference(x, x, fromShared), "") << compared;
            compared += 3;
        }
        // Into an operand, and a sum less itself.
        SharedSumOfBlades self, other;
        ASSERT_TRUE(self.AssignCopyOf(pair.first));
        ASSERT_TRUE(other.AssignCopyOf(pair.second));
        self.AssignDifference(self, other);
        EXPECT_EQ(Listed(self), ListDifference(pair.first, pair.second)) << compared;
        other.AssignDifference(self, other);
        SumOfBlades xy;
        ASSERT_TRUE(xy.AssignDifference(pair.first, pair.second));
        EXPECT_EQ(Listed(other), ListDifference(xy, pair.second)) << compared;
        other.AssignDifference(other, other);
        EXPECT_EQ(other.Count(), 0u) << compared;
    }
    EXPECT_EQ(compared, 144);
    // A subtrahend with blades of coefficient 0 (the number 0, and one among others, whose neighbours
    // are then compared with each other): the difference leaves them out, as the merge does.
    SumOfBlades zero, zeroAmong, unordered, tooLate;
    ASSERT_TRUE(zero.AssignNumber(0.0));
    ParseInput(zeroAmong, "1*a + 0*a^b + 2*b", Metric());
    ASSERT_EQ(zeroAmong.blades.count, 2);
    auto* middle = new Blade;
    TestSupport::MakeBlade(*middle, Metric(), 0.0, "a b");
    zeroAmong.blades.InsertAfter(middle, zeroAmong.blades.head);
    ASSERT_EQ(zeroAmong.blades.count, 3);
    for (const SumOfBlades* y : {&zero, &zeroAmong}) {
        EXPECT_EQ(SharedDifference(pairs[20].first, *y, false), ListDifference(pairs[20].first, *y));
    }
    // Refused: blades out of place, also around a blade of coefficient 0 (this then empty).
    ParseInput(unordered, "1*a + 1*b", Metric());
    unordered.blades.Reverse();
    ParseInput(tooLate, "1*a + 1*b", Metric());
    auto* zeroC = new Blade;
    TestSupport::MakeBlade(*zeroC, Metric(), 0.0, "c");
    tooLate.blades.InsertAfter(zeroC, tooLate.blades.head);
    tooLate.blades.Reverse();
    for (const SumOfBlades* y : {&unordered, &tooLate}) {
        SharedSumOfBlades s;
        ASSERT_TRUE(s.AssignCopyOf(pairs[21].second));
        EXPECT_FALSE(s.AssignNegatedCopyOf(*y));
        EXPECT_EQ(Listed(s), "");
    }
}

TEST(SharedSums, AFailedDifferenceLeavesEverySumAsItWas) {
    // The negated copy of a list, and differences of shared sums with the larger on either side and
    // into an operand, with the N-th allocation failing for every N: the operands as they were, the
    // target as it was, and every block made on the way freed.
    RandomSums random(9);
    SumOfBlades x, y, symbolic;
    random.Make(x, 300);
    random.Make(y, 30);
    ParseInput(symbolic, "$p*a", Metric());
    ASSERT_TRUE(x.AddSum(symbolic));
    enum class Kind { NEGATED_LIST, LARGER_FIRST, LARGER_SECOND, INTO_OPERAND };
    for (Kind kind : {Kind::NEGATED_LIST, Kind::LARGER_FIRST, Kind::LARGER_SECOND, Kind::INTO_OPERAND}) {
        const SumOfBlades& first = kind == Kind::LARGER_SECOND ? y : x;
        const SumOfBlades& second = kind == Kind::LARGER_SECOND ? x : y;
        const std::string expected =
            kind == Kind::NEGATED_LIST ? ListDifference(SumOfBlades(), x) : ListDifference(first, second);
        long failures = 0;
        for (long n = 1;; ++n) {
            SharedSumOfBlades a, b, r;
            ASSERT_TRUE(a.AssignCopyOf(first));
            ASSERT_TRUE(b.AssignCopyOf(second));
            if (kind != Kind::NEGATED_LIST) {
                ASSERT_TRUE(r.AssignCopyOf(symbolic));
            }
            SharedSumOfBlades& target = kind == Kind::INTO_OPERAND ? a : r;
            const std::string before = Listed(target);
            bool threw = ThrowsWithAllocationFailing(n, [&] {
                if (kind == Kind::NEGATED_LIST) {
                    EXPECT_TRUE(target.AssignNegatedCopyOf(x));
                } else {
                    target.AssignDifference(a, b);
                }
            });
            if (!threw) {
                EXPECT_EQ(Listed(target), expected);
                break;
            }
            ++failures;
            EXPECT_EQ(Listed(target), before) << n;
            EXPECT_EQ(Listed(a), Structure(first)) << n;
            EXPECT_EQ(Listed(b), Structure(second)) << n;
        }
        // The chunk array, new chunks and new blades (fewer with the node pool on).
        EXPECT_GT(failures, Utilities::NodePool::kItemsPooled ? 3 : 10) << static_cast<int>(kind);
    }
}

}  // namespace
