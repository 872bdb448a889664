// Unit tests of mivex-calc's session running out of memory: the N-th allocation of an expression
// fails, for every N, and only that expression ends, with an Error: line; nothing leaks.
#include <gtest/gtest.h>

#include <string>

#include "calc_session.h"
#include "support/allocation_hook.h"

namespace {

enum class Outcome { Clean, FailedAsExpected, Wrong };

// A fresh session evaluates the expression with allocation n failing, then goes on.
Outcome EvaluateWithFailingAllocation(const char* expression, long n, const std::string& expected) {
    MivexCalc::Session session(false);
    testing::internal::CaptureStdout();
    session.Evaluate("n = 0");
    session.Evaluate("x = $a*e1 + e2^e3");
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string text = expression;  // made before the counting starts
    hook = AllocationHook{0, n, true, false, hook.live};
    bool ok = session.Evaluate(text);
    hook.armed = false;
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    if (!hook.failed) {
        EXPECT_TRUE(ok) << expression << ": " << err;
        EXPECT_EQ(out, expected) << expression;
        return Outcome::Clean;
    }
    bool right = !ok && err == "Error: not enough memory\n";
    EXPECT_FALSE(ok) << expression << ", allocation " << n;
    EXPECT_EQ(err, "Error: not enough memory\n") << expression << ", allocation " << n;
    // The variables assigned before stay, and the next expression is evaluated as usual.
    testing::internal::CaptureStdout();
    bool evaluated = session.Evaluate("x*e1");
    std::string next = testing::internal::GetCapturedStdout();
    if (!evaluated || next != "a + e1^e2^e3\n") {
        ADD_FAILURE() << expression << ", allocation " << n << ", then: " << next;
        right = false;
    }
    return right ? Outcome::FailedAsExpected : Outcome::Wrong;
}

TEST(CalcSessionMemory, AFailingAllocationEndsOnlyItsExpressionAndLeaksNothing) {
    const char* const expressions[] = {
        "y = x*x + 2.5*$b*no",
        "#\"z = x - e1\"",
        "inverse(2*e1 + e2^e3)",
        "deriv($t*$t*e1 + $t*no, \"t\")",
        "while(n < 3, n = n + 1)",
        "grade_part(1, x) + scalar_part(x, e1) + reverse(x) + bar(e1)",
        // Numbers, tree nodes and blades come from the node pool in an optimized build, which takes
        // its blocks in large chunks: texts with many operations keep the failing allocations many.
        "2 + 3*e1 + -1*e2 + 0.5*e3 + 2*e1^e2 + -3*e1^e3 + e2^e3 + 4*e1^e2^e3",
        "x*x - x^e1 + x.e2 + -x~ + (x + 1)/2",
        // Inverses on doubles allocate little: several of them, among their own blades and in the whole
        // algebra, each used in a product.
        "inverse(1 + 2*e1^e2 + 3*e3 + e1^e2^e3)*x + inverse(2 + e1 + e2^e3 + e1^e2)*x"
        " + (x + 1)/(e1 + 2*e2^e3)",
    };
    long failures = 0;
    for (const char* expression : expressions) {
        std::string expected;
        {
            MivexCalc::Session session(false);
            testing::internal::CaptureStdout();
            session.Evaluate("n = 0");
            session.Evaluate("x = $a*e1 + e2^e3");
            testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            bool evaluated = session.Evaluate(expression);
            expected = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(evaluated) << expression;
        }
        for (long n = 1;; ++n) {
            long liveBefore = hook.live;
            Outcome outcome = EvaluateWithFailingAllocation(expression, n, expected);
            long stayed = hook.live - liveBefore;
            EXPECT_EQ(stayed, 0) << expression << ": allocation " << n << " failed and " << stayed
                                 << " block(s) stayed";
            if (outcome != Outcome::FailedAsExpected || stayed != 0)
                break;
            ++failures;
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(failures, 500);
}

}  // namespace
