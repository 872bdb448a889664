// Sums of shared blades against the sums of blades in lists they stand for: random sums over many
// chunks, long chains of additions whose earlier sums must stay as they were, colliding sort keys,
// operands out of order, and a failing allocation at every step of a sum.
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
        long liveBefore = hook.live;
        hook = AllocationHook{0, n, true, false, hook.live};
        bool threw = false;
        try {
            r.AssignSum(a, b);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        hook.armed = false;
        if (!threw) {
            EXPECT_EQ(Listed(r), expected);
            break;
        }
        ++failures;
        EXPECT_EQ(Listed(r), textB) << n;
        EXPECT_EQ(Listed(a), textA) << n;
        if (!Utilities::NodePool::kItemsPooled) {
            EXPECT_EQ(hook.live, liveBefore) << n;
        }
    }
    EXPECT_GT(failures, 5);  // the chunk array, new chunks and new blades (fewer with the node pool on)
}

}  // namespace
