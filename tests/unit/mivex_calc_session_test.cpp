// Unit tests of mivex-calc's session: each expression prints its own messages, and a long run of
// failing expressions keeps only the newest messages, so the session does not grow.
#include <gtest/gtest.h>

#include <string>

#include "calc_session.h"

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(CalcSession, FailingExpressionsDoNotGrowTheErrorList) {
    MivexCalc::Session session(false);
    // A string that fails deep inside: every level adds its messages (about 3000 of them).
    ASSERT_TRUE(session.Evaluate("s = \"" + Repeat("-(", 990) + "undefined" + Repeat(")", 990) + "\""));
    int most = 0;
    for (int run = 0; run < 100; ++run) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(session.Evaluate("#s"));
        std::string printed = testing::internal::GetCapturedStderr();
        // The messages of this run only, from the innermost cause outwards.
        ASSERT_EQ(printed.rfind("Error: Failed to find variable \"undefined\" in the environment.\n", 0), 0u)
            << printed.substr(0, 200);
        most = std::max(most, session.Environment().ErrorCount());
    }
    EXPECT_LE(most, Vantor::Environment::keptErrorCount);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(session.Evaluate("1 + 1"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2.00\n");
}

}  // namespace
