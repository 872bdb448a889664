// Unit tests of multivector numbers and the geometric-algebra environment, mostly through compiled
// expressions: the operators, aliasing of operands, zero and comparisons, and the exact messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"
#include "geometry/builtin_vectors.h"
#include "support/ga_session.h"
#include "support/test_number.h"

using Strings = std::vector<std::string>;
using TestSupport::GaOutcome;
using TestSupport::GaSession;
using Vantor::MultivectorNumber;

namespace {

// Texts are compiled and run through one session, and the tests compare the printed value or the
// collected errors with exact strings. Other tests skip the parser and call MultivectorNumber
// methods directly on the environment of that same session. Both routes share its variables and
// its error list, so a value assigned by text can be looked up as an object, and new messages are
// counted from an earlier count. Each test gets a fresh session, so nothing carries over between
// tests.
class MultivectorNumberTest : public ::testing::Test {
  protected:
    GaSession session;
    // A shorthand for the session's own environment. It must stay declared after session, because
    // members are initialised in declaration order.
    Vantor::GeometricAlgebraEnvironment& env = session.env;
};

TEST_F(MultivectorNumberTest, OperatorsComputeGeometricAlgebra) {
    struct Case {
        const char* text;
        const char* value;
    };
    // The printed form leaves out a coefficient of 1 and puts the vectors of a blade in a fixed
    // order with the sign adjusted. So no*ni = no.ni + no^ni is -1 + no^ni, and shows as -1.00 +
    // -ni^no.
    const Case cases[] = {
        {"e1^e2", "e1^e2"},          {"e1.e1", "1.00"},       {"e1*e2", "e1^e2"},  {"(e1^e2)~", "-e1^e2"},
        {"(1 + e1)~", "1.00 + e1"},  {"1/e1", "e1"},          {"e1/2", "0.50*e1"}, {"$a - $a", "0"},
        {"$x - 1", "-1.00 + x"},     {"2^3", "6.00"},  // the outer product of two scalars is their product,
                                                       // not a power
        {"no*ni", "-1.00 + -ni^no"}, {"e1 - e2", "e1 + -e2"}, {"-e1", "-e1"},      {"0", "0"},
        {"2*e1 + 3*e1", "5.00*e1"},
    };
    for (const Case& c : cases) EXPECT_EQ(session.Value(c.text), c.value) << c.text;
}

TEST_F(MultivectorNumberTest, VariablesAndAliasing) {
    EXPECT_EQ(session.Value("x = e1 + e2"), "e1 + e2");
    // (e1 + e2) squared is 1 + e1 e2 + e2 e1 + 1; the mixed terms cancel and leave 2.
    EXPECT_EQ(session.Value("x*x"), "2.00");
    // The operands of x = x * x are read before the result is written: the old value is squared.
    EXPECT_EQ(session.Value("x = x*x"), "2.00");
    // The same text now gives 4, because the line before stored 2 in x.
    EXPECT_EQ(session.Value("x = x*x"), "4.00");
    EXPECT_EQ(session.Value("y = e1^e2"), "e1^e2");
    EXPECT_EQ(session.Value("y = y + y"), "2.00*e1^e2");
}

TEST_F(MultivectorNumberTest, ReverseIsPostfixOnly) {
    GaOutcome prefix = session.Run("~(e1^e2)");
    EXPECT_FALSE(prefix.ok);
    EXPECT_EQ(session.Value("x = e1^e2^e3"), "e1^e2^e3");
    // Reversing three vectors takes 3*2/2 = 3 exchanges, an odd number, so the sign flips.
    EXPECT_EQ(session.Value("x~"), "-e1^e2^e3");
}

TEST_F(MultivectorNumberTest, DivisionByASingularMultivector) {
    // The vector no is null: no*no is 0, so no multiple of it can serve as its inverse. Dividing
    // by the number 0 fails too, but with another message.
    GaOutcome outcome = session.Run("e1/no");
    EXPECT_FALSE(outcome.ok);
    // front() on an empty vector is undefined, so the test has to stop here if there is no
    // message.
    ASSERT_FALSE(outcome.errors.empty());
    EXPECT_EQ(outcome.errors.front(), "The multivector that you tried to invert is not invertable.");
    GaOutcome zero = session.Run("e1/0");
    EXPECT_FALSE(zero.ok);
    ASSERT_FALSE(zero.errors.empty());
    EXPECT_EQ(zero.errors.front(),
              "An error occured while trying to calculate the inverse of the multivector.");
}

TEST_F(MultivectorNumberTest, ComparisonsNeedScalars) {
    EXPECT_EQ(session.Value("2 < 3"), "1.00");
    EXPECT_EQ(session.Value("3 < 2"), "0");
    EXPECT_EQ(session.Value("$a == 0"), "1.00");  // a symbolic scalar compares as 0
    GaOutcome outcome = session.Run("e1 < 2");
    EXPECT_FALSE(outcome.ok);
    ASSERT_FALSE(outcome.errors.empty());
    EXPECT_EQ(
        outcome.errors.front(),
        "How do you compare one multivector to another when one or both of them is/are not homogeneous of "
        "grade zero?");
}

TEST_F(MultivectorNumberTest, ZeroAndTheNumberZero) {
    MultivectorNumber zeroLiteral;
    ASSERT_TRUE(zeroLiteral.AssignString("0", env));
    // Starts as true so that the false expected below can only come from IsZero. In the same way
    // value starts at 7 before a 0 is expected.
    bool isZero = true;
    EXPECT_TRUE(zeroLiteral.IsZero(isZero, env));
    EXPECT_FALSE(isZero);  // one blade with coefficient zero counts as a blade
    char text[64];
    EXPECT_TRUE(zeroLiteral.Print(text, sizeof text, false, env));
    EXPECT_STREQ(text, "0");
    double value = 7;
    EXPECT_TRUE(zeroLiteral.GetDouble(value, env));
    EXPECT_EQ(value, 0.0);

    MultivectorNumber empty, two, three;
    // A number that was never assigned has no blades at all, and that is what IsZero reports as
    // zero.
    EXPECT_TRUE(empty.IsZero(isZero, env));
    EXPECT_TRUE(isZero);
    two.AssignDouble(2.0, env);
    three.AssignDouble(3.0, env);
    int code = -1;
    EXPECT_TRUE(two.Compare(three, code, env));
    EXPECT_EQ(code, Vantor::ORDER_LESS);
    EXPECT_TRUE(three.Compare(two, code, env));
    EXPECT_EQ(code, Vantor::ORDER_GREATER);
    EXPECT_TRUE(two.Compare(two, code, env));
    EXPECT_EQ(code, Vantor::ORDER_EQUAL);
}

TEST_F(MultivectorNumberTest, SymbolsAndNaN) {
    MultivectorNumber a, nan;
    ASSERT_TRUE(a.AssignString("$a", env));
    char text[64];
    ASSERT_TRUE(a.Print(text, sizeof text, false, env));
    EXPECT_STREQ(text, "a");
    double value = 7;
    // Reading a symbol as a double succeeds and gives 0, which is why $a == 0 holds in an
    // expression.
    EXPECT_TRUE(a.GetDouble(value, env));
    EXPECT_EQ(value, 0.0);
    nan.AssignDouble(std::nan(""), env);
    int code = 99;
    EXPECT_TRUE(nan.Compare(a, code, env));
    EXPECT_EQ(code, Vantor::ORDER_NONE);  // unordered, but never undefined
}

TEST_F(MultivectorNumberTest, OtherNumberTypesAreRefused) {
    TestSupport::TestNumber other(2.0);
    MultivectorNumber m;
    m.AssignDouble(1.0, env);
    // An arbitrary mark: a refused comparison must leave the caller's code as it was.
    int code = 42;
    EXPECT_FALSE(m.Compare(other, code, env));
    EXPECT_EQ(code, 42);
    // Taken after the refused Compare, so only messages from the calls below count. As indexes
    // start at 0, it is also the index of the next message.
    int before = env.ErrorCount();
    EXPECT_FALSE(m.AssignSum(m, other, env));  // binary operations fail silently
    EXPECT_FALSE(m.AssignNegation(other, env));
    EXPECT_FALSE(m.AssignInverse(other, env));
    EXPECT_EQ(env.ErrorCount(), before);
    EXPECT_FALSE(m.Assign(other, env));
    ASSERT_EQ(env.ErrorCount(), before + 1);
    EXPECT_STREQ(env.ErrorMessage(before),
                 "Cannot assign anything but a multivector-type number to such a number.");
}

TEST_F(MultivectorNumberTest, AddedOperationsReachTheMultivector) {
    GeometricAlgebra::Vector_e1 e1;
    MultivectorNumber vector(e1), sum;
    GeometricAlgebra::Blade blade;
    EXPECT_TRUE(vector.GetBlade(blade, env));
    EXPECT_EQ(blade.Grade(), 1);
    GeometricAlgebra::SumOfBlades out;
    EXPECT_TRUE(vector.GetSumOfBlades(out, env));
    EXPECT_EQ(out.blades.count, 1);
    GeometricAlgebra::Vector_e2 e2;
    // out already holds e1, so adding the same blade merges into 2 e1 and does not make a second
    // entry.
    out.AddBlade(blade);
    EXPECT_TRUE(sum.AssignSumOfBlades(out, env));
    EXPECT_TRUE(sum.GetBlade(blade, env));  // 2 e1 is still one blade
    MultivectorNumber second(e2);
    // The result is also the left operand here, which AssignSum has to allow.
    EXPECT_TRUE(sum.AssignSum(sum, second, env));
    EXPECT_FALSE(sum.GetBlade(blade, env));  // a sum of two blades is not
    MultivectorNumber empty;
    EXPECT_FALSE(empty.GetBlade(blade, env));
}

TEST_F(MultivectorNumberTest, DerivativesAndAntiderivatives) {
    MultivectorNumber f, d;
    session.Value("f = $x*$x*e1 + $y");
    ASSERT_TRUE(env.LookupVariable("f", f));
    // By x, the term x*x*e1 gives 2*x*e1, and $y counts as a constant and drops out.
    EXPECT_TRUE(d.AssignDerivative(f, "x", env));
    char text[64];
    ASSERT_TRUE(d.Print(text, sizeof text, false, env));
    EXPECT_STREQ(text, "2.00*x*e1");
    // An antiderivative is refused for this f but accepted for a number without blades.
    EXPECT_FALSE(d.AssignAntiDerivative(f, "x", env));
    MultivectorNumber zero;
    EXPECT_TRUE(d.AssignAntiDerivative(zero, "x", env));
}

TEST_F(MultivectorNumberTest, PrintingNeedsAGeometricAlgebraEnvironment) {
    TestSupport::TestEnvironment other;
    MultivectorNumber m;
    m.AssignDouble(1.0, env);
    char text[64];
    EXPECT_FALSE(m.Print(text, sizeof text, false, other));
    ASSERT_EQ(other.ErrorCount(), 1);
    EXPECT_STREQ(other.ErrorMessage(0),
                 "Multivector numbers can't be printed in a non-geometric-algebra environment.");
    env.displayMode = 1;
    EXPECT_FALSE(m.Print(text, sizeof text, false, env));
    EXPECT_STREQ(env.ErrorMessage(env.ErrorCount() - 1), "Multivector number display mode is unknown.");
    // Back to the known mode, or the next Print would fail as well. With true as the third
    // argument the number prints as 1, without the two decimals.
    env.displayMode = 0;
    EXPECT_TRUE(m.Print(text, sizeof text, true, env));
    EXPECT_STREQ(text, "1");
}

TEST_F(MultivectorNumberTest, EnvironmentInformation) {
    char buffer[256] = "";
    env.outputBuffer = buffer;
    env.outputBufferSize = sizeof buffer;
    env.PrintInformation();
    // The environment outlives the local buffer, so it must not keep a pointer to it.
    env.outputBuffer = nullptr;
    env.outputBufferSize = 0;
    EXPECT_STREQ(buffer, "\nYou are in the geometric algebra environment.\n\n");
}

}  // namespace
