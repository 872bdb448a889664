// Unit tests of number literals in the geometric-algebra environment and of values that leave the
// range of a double: scientific notation, decimal-only reading, and the overflow messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gacalc/multivector_number.h"
#include "support/ga_session.h"

using Strings = std::vector<std::string>;
using TestSupport::GaOutcome;
using TestSupport::GaSession;
using Vantor::MultivectorNumber;

namespace {

class NumberLiteralTest : public ::testing::Test {
  protected:
    // The exact scalar value of a text that must evaluate to a scalar.
    double Scalar(const std::string& text) {
        if (session.Value("v = " + text) == "<failed>")
            return -12345.0;
        MultivectorNumber v;
        double value = -12345.0;
        EXPECT_TRUE(session.env.LookupVariable("v", v)) << text;
        EXPECT_TRUE(v.GetDouble(value, session.env)) << text;
        return value;
    }

    GaSession session;
};

TEST_F(NumberLiteralTest, ScientificNotationIsOneNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1e-3", 0.001},
        {"2.5e-1", 0.25},
        {"1e+2", 100.0},
        {"2.5E+2", 250.0},
        {"2.5E-2", 0.025},
        {"1.e-3", 0.001},
        {"1e5", 1e5},             // as before: no sign to take
        {"1e-3 - 1", 0.001 - 1},  // the sign of the exponent, then a difference
        {"2e-3*1000", 2.0},
        {"1e-3x", 0.001},  // letters after a number are ignored, as in 2x
        {"2x", 2.0},
        {"1.2.3", 1.2},
        {"1e-400", 0.0},  // below the range: zero, not an error
        {"9007199254740993", 9007199254740992.0},
        {"#\"1e-3\"", 0.001},  // string numbers use the same tokens
        {"1 + \"2.5e-1\"", 1.25},
        {"1 + \"abc\"", 1.0},  // a string that is no number reads as 0
        {"1 + \"inf\"", 1.0},  // and so do the words inf and nan: they are no decimal numbers
        {"1 + \"nan\"", 1.0},
        {"1 + \"  -2e-1\"", 0.8},
    };
    for (const Case& c : cases) EXPECT_EQ(Scalar(c.text), c.value) << c.text;
    // A sign after an e that is not followed by a digit stays an operator.
    EXPECT_EQ(session.Value("3e-e1"), "3.00 + -e1");
    EXPECT_EQ(session.Value("1e-(2)"), "-1.00");
}

TEST_F(NumberLiteralTest, LiteralsThatAreNoFiniteDecimalNumberAreRefused) {
    struct Case {
        const char* text;
        Strings errors;
    };
    const Case cases[] = {
        {"1e999",
         {"The number \"1e999\" is beyond the range of a double.",
          "Failed to create number from \"1e999\"."}},
        {"1e999 - 1e999",
         {"The number \"1e999\" is beyond the range of a double.", "Failed to create number from \"1e999\".",
          "Failed to create left operand for operator \"-\"."}},
        {"2*1.8e308",
         {"The number \"1.8e308\" is beyond the range of a double.",
          "Failed to create number from \"1.8e308\".",
          "Failed to create right operand for binary operator \"*\"."}},
        {"0x10",
         {"The number \"0x10\" is not decimal: hexadecimal numbers are not read.",
          "Failed to create number from \"0x10\"."}},
        {"0X1F",
         {"The number \"0X1F\" is not decimal: hexadecimal numbers are not read.",
          "Failed to create number from \"0X1F\"."}},
        {"\"0x10\"*1",
         {"The number \"0x10\" is not decimal: hexadecimal numbers are not read.",
          "Failed to evaluate left operand of binary operator.",
          "Failed to evaluate binary operator operands."}},
        {"\"1e999\"*1",
         {"The number \"1e999\" is beyond the range of a double.",
          "Failed to evaluate left operand of binary operator.",
          "Failed to evaluate binary operator operands."}},
    };
    for (const Case& c : cases) {
        GaOutcome outcome = session.Run(c.text);
        EXPECT_FALSE(outcome.ok) << c.text << " gave " << outcome.text;
        EXPECT_EQ(outcome.errors, c.errors) << c.text;
    }
}

TEST_F(NumberLiteralTest, NoOperationMakesAnInfiniteOrUndefinedValue) {
    session.Value("big = 1e308");
    struct Case {
        const char* text;
        const char* first;  // the innermost message
    };
    const Case cases[] = {
        {"big + big", "The sum overflows the range of a double."},
        {"-big - big", "The difference overflows the range of a double."},
        {"big*10", "The geometric product overflows the range of a double."},
        {"big*$a*10", "The geometric product overflows the range of a double."},
        {"1e200*e1*1e200*e1", "The geometric product overflows the range of a double."},
        {"big*e1 . big*e1", "The inner product overflows the range of a double."},
        {"big*e1 ^ big*e2", "The outer product overflows the range of a double."},
        {"big/0.5", "The quotient overflows the range of a double."},
        {"(big*e1 + big*e2)*(big*e1 + big*e2)", "The geometric product overflows the range of a double."},
        {"deriv(big*$x*$x, \"x\")", "The derivative overflows the range of a double."},
        {"scalar_part(1e300*e1, 1e-300*e1)", "The scalar part overflows the range of a double."},
        {"while(1, big = big*10)", "The geometric product overflows the range of a double."},
        {"exp(1000)", "The exp() function has no finite real value for the given argument."},
        {"abs(1e200*e1 + 1e200*e2)", "The abs() function has no finite real value for the given argument."},
        {"norm(1.7e308*e1 + 1.7e308*e2)", "The norm() function has no finite real value for the given argument."},
    };
    for (const Case& c : cases) {
        GaOutcome outcome = session.Run(c.text);
        EXPECT_FALSE(outcome.ok) << c.text << " gave " << outcome.text;
        ASSERT_FALSE(outcome.errors.empty()) << c.text;
        EXPECT_EQ(outcome.errors.front(), c.first) << c.text;
    }
    // The largest values that fit still compute.
    EXPECT_EQ(Scalar("big + 7.9e307"), 1e308 + 7.9e307);
    EXPECT_EQ(Scalar("big*1.7"), 1e308 * 1.7);
    EXPECT_EQ(Scalar("big - big"), 0.0);
    EXPECT_EQ(Scalar("big/2"), 5e307);
}

}  // namespace
