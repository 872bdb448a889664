// Unit tests of the work budget: step and memory limits, their messages, the sticky stop, a stop
// request, the live-byte count of the replaced operator new, and the calculator stopping at a limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "containers/work_budget.h"
#include "support/test_number.h"

using Utilities::WorkBudget;
using Strings = std::vector<std::string>;

namespace {

constexpr std::uint64_t kNone = WorkBudget::kUnlimited;

std::string Reason() {
    char text[128];
    WorkBudget::Describe(text, sizeof text);
    return text;
}

// A block the optimizer cannot drop: a new-expression whose block is only deleted may be elided in an
// optimized build, and then the counting operator new never sees it.
char* Block(std::size_t size) {
    char* block = new char[size];
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

class WorkBudgetTest : public ::testing::Test {
  protected:
    void TearDown() override {
        WorkBudget::ClearStopRequest();
        WorkBudget::Begin(kNone, kNone);
    }
};

TEST_F(WorkBudgetTest, AStepLimitAllowsExactlyThatManySteps) {
    for (std::uint64_t limit : {1u, 2u, 10u, 1000u}) {
        WorkBudget::Begin(limit, kNone);
        for (std::uint64_t i = 0; i < limit; ++i) ASSERT_TRUE(WorkBudget::Charge()) << limit << " " << i;
        EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::NOT_STOPPED);
        EXPECT_FALSE(WorkBudget::Charge()) << limit;
        EXPECT_FALSE(WorkBudget::Charge()) << "a stopped call stays stopped";
        EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT);
        EXPECT_EQ(Reason(), "The evaluation ran past its limit of " + std::to_string(limit) + " steps.");
    }
}

// Steps charged in batches: a batch within the limit goes (to exactly the limit), one reaching past
// it stops the call whole, and a stopped call refuses any batch after, even an empty one.
TEST_F(WorkBudgetTest, ABatchOfStepsGoesWhenItFitsTheLimit) {
    struct Case {
        std::uint64_t limit;
        std::vector<std::uint64_t> batches;
        std::size_t goes;  // how many of the batches go
    };
    const Case cases[] = {
        {10, {4, 6, 1}, 2},
        {10, {4, 7}, 1},
        {10, {11}, 0},
        {10, {0, 10, 0}, 3},
        {1, {1, 0}, 2},
        {5, {3, 3, 0, 1}, 1},
        {kNone, {1u << 30, 1u << 30}, 2},
    };
    for (const Case& c : cases) {
        WorkBudget::Begin(c.limit, kNone);
        std::size_t went = 0;
        for (std::uint64_t batch : c.batches) went += WorkBudget::Charge(batch) ? 1 : 0;
        EXPECT_EQ(went, c.goes) << c.limit;
        EXPECT_EQ(WorkBudget::Stopped(),
                  went == c.batches.size() ? WorkBudget::NOT_STOPPED : WorkBudget::STEP_LIMIT)
            << c.limit;
        EXPECT_EQ(WorkBudget::Charge(0), went == c.batches.size()) << c.limit;
    }
}

TEST_F(WorkBudgetTest, WithoutLimitsChargeNeverRefusesAndBeginStartsAfresh) {
    WorkBudget::Begin(3, kNone);
    for (int i = 0; i < 4; ++i) WorkBudget::Charge();
    ASSERT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT);
    WorkBudget::Begin(kNone, kNone);
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::NOT_STOPPED);
    EXPECT_EQ(Reason(), "");
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(WorkBudget::Charge());
    EXPECT_EQ(WorkBudget::StepsTaken(), 100000u);
}

TEST_F(WorkBudgetTest, LiveBytesFollowNewAndDelete) {
    std::int64_t before = WorkBudget::LiveBytes();
    char* block = Block(100000);
    std::int64_t during = WorkBudget::LiveBytes();
    EXPECT_GE(during - before, 100000);
    EXPECT_LT(during - before, 100000 + 4096);
    delete[] block;
    EXPECT_EQ(WorkBudget::LiveBytes(), before);
    std::vector<int>* numbers = new std::vector<int>(5000, 7);
    EXPECT_GE(WorkBudget::LiveBytes() - before, static_cast<std::int64_t>(5000 * sizeof(int)));
    delete numbers;
    EXPECT_EQ(WorkBudget::LiveBytes(), before);
}

TEST_F(WorkBudgetTest, AMemoryLimitCountsWhatTheCallAddsAndStaysStoppedAfterFreeing) {
    char* before = Block(50000);  // held before the call: not the call's
    WorkBudget::Begin(kNone, 10000);
    EXPECT_TRUE(WorkBudget::Charge());
    char* small = Block(5000);
    EXPECT_TRUE(WorkBudget::Charge()) << "5000 of 10000 bytes";
    char* large = Block(6000);
    EXPECT_FALSE(WorkBudget::Charge()) << "11000 of 10000 bytes";
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::MEMORY_LIMIT);
    EXPECT_EQ(Reason(), "The evaluation ran past its limit of 10000 bytes of memory.");
    delete[] large;
    delete[] small;
    EXPECT_FALSE(WorkBudget::Charge()) << "freeing does not resume a stopped call";
    delete[] before;
    // Memory freed during a call that it did not make leaves room, never a negative count.
    char* again = Block(20000);
    WorkBudget::Begin(kNone, 10000);
    delete[] again;
    char* within = Block(15000);
    EXPECT_TRUE(WorkBudget::Charge()) << "15000 made after 20000 freed";
    delete[] within;
}

TEST_F(WorkBudgetTest, AStopRequestStopsTheNextStepUntilCleared) {
    WorkBudget::Begin(kNone, kNone);
    EXPECT_TRUE(WorkBudget::Charge());
    WorkBudget::RequestStop();
    EXPECT_FALSE(WorkBudget::Charge());
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::INTERRUPTED);
    EXPECT_EQ(Reason(), "The evaluation was interrupted.");
    // A request made between calls stops the next call at its first step.
    WorkBudget::Begin(kNone, kNone);
    EXPECT_FALSE(WorkBudget::Charge());
    WorkBudget::ClearStopRequest();
    WorkBudget::Begin(kNone, kNone);
    EXPECT_TRUE(WorkBudget::Charge());
}

// A call that runs a script's function keeps its counters while the calls inside have their own.
TEST_F(WorkBudgetTest, ASuspendedCallResumesWithItsOwnCountersAndLimits) {
    WorkBudget::Begin(5, kNone);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(WorkBudget::Charge());
    WorkBudget::Account outer = WorkBudget::Suspend();
    EXPECT_EQ(WorkBudget::StepLimit(), kNone) << "nothing is counted against a limit while suspended";
    // A call inside, stopped by a smaller limit of its own, then ended.
    WorkBudget::Begin(2, kNone);
    for (int i = 0; i < 3; ++i) WorkBudget::Charge();
    ASSERT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT);
    WorkBudget::Begin(kNone, kNone);
    WorkBudget::Resume(outer);
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::NOT_STOPPED);
    EXPECT_EQ(WorkBudget::StepsTaken(), 3u);
    EXPECT_TRUE(WorkBudget::Charge());
    EXPECT_TRUE(WorkBudget::Charge());
    EXPECT_FALSE(WorkBudget::Charge()) << "the sixth step of five";
    EXPECT_EQ(Reason(), "The evaluation ran past its limit of 5 steps.");
    // A stopped call stays stopped across a suspension, with its memory ceiling.
    WorkBudget::Account stopped = WorkBudget::Suspend();
    EXPECT_TRUE(WorkBudget::Charge());
    WorkBudget::Resume(stopped);
    EXPECT_FALSE(WorkBudget::Charge());
    WorkBudget::Begin(kNone, 1000);
    WorkBudget::Account limited = WorkBudget::Suspend();
    char* block = Block(5000);
    EXPECT_TRUE(WorkBudget::Charge()) << "suspended: no memory limit";
    WorkBudget::Resume(limited);
    EXPECT_FALSE(WorkBudget::Charge()) << "what was made meanwhile counts once resumed";
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::MEMORY_LIMIT);
    delete[] block;
}

TEST_F(WorkBudgetTest, TheReasonIsTakenOncePerStoppedCall) {
    WorkBudget::Begin(1, kNone);
    EXPECT_FALSE(WorkBudget::TakeReport()) << "not stopped yet";
    WorkBudget::Charge();
    WorkBudget::Charge();
    EXPECT_TRUE(WorkBudget::TakeReport());
    EXPECT_FALSE(WorkBudget::TakeReport());
    WorkBudget::Begin(1, kNone);
    WorkBudget::Charge();
    WorkBudget::Charge();
    EXPECT_TRUE(WorkBudget::TakeReport()) << "a new call reports again";
}

// A loop of the calculator stops at the limit with the reason as its first message, and what the loop
// assigned before it stopped stays.
TEST_F(WorkBudgetTest, TheCalculatorStopsALoopAtTheLimit) {
    TestSupport::TestEnvironment env;
    Vantor::Calculator calculator(&env, false);
    auto run = [&](const char* text) {
        Vantor::Evaluator* tree = calculator.Compile(text);
        EXPECT_NE(tree, nullptr) << text;
        Vantor::Number* result = Vantor::CreateResultNumberFor(tree, env);
        bool ok = tree->EvaluateResult(*result, env);
        delete result;
        delete tree;
        return ok;
    };
    ASSERT_TRUE(run("n = 0"));
    WorkBudget::Begin(200, kNone);
    EXPECT_FALSE(run("while(n < 5000, n = n + 1)"));
    Strings errors = env.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "The evaluation ran past its limit of 200 steps.");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), errors[0]), 1);
    double n = env.Variable("n");
    EXPECT_GT(n, 10);
    EXPECT_LT(n, 200);
    // Without a limit the same loop finishes: counting never changes a result.
    WorkBudget::Begin(kNone, kNone);
    EXPECT_TRUE(run("while(n < 5000, n = n + 1)"));
    EXPECT_EQ(env.Variable("n"), 5000);
}

}  // namespace
