// Unit tests of the environment (variable store, error list, output channel) and of the number
// interface's defaults, with the double-valued test number and the string number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calculator/environment.h"
#include "calculator/number.h"
#include "calculator/string_number.h"
#include "containers/growing_text.h"
#include "support/test_number.h"

using namespace Vantor;
using TestSupport::TestEnvironment;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

// An environment with an attached output buffer guarded by canary bytes behind its declared size.
class OutputFixture : public ::testing::Test {
  protected:
    // Allocates 64 bytes more than the environment is told about, so a write past the declared
    // size lands in the '#' bytes instead of foreign memory. The first byte is the terminator at
    // which output starts.
    void Attach(unsigned size) {
        storage.assign(size + 64, '#');
        storage[0] = '\0';
        env.outputBuffer = storage.data();
        env.outputBufferSize = size;
    }
    // Reads up to the first terminator, so it must not be used on a buffer that was filled without
    // one.
    std::string Text() const { return std::string(storage.data()); }
    // Begins at the declared size, the first byte the environment may not touch.
    bool CanariesIntact(unsigned size) const {
        for (size_t i = size; i < storage.size(); ++i) {
            if (storage[i] != '#')
                return false;
        }
        return true;
    }
    // Members are destroyed in reverse order, so storage goes before env; the pointer into it is
    // cleared first.
    void TearDown() override { env.outputBuffer = nullptr; }

    TestEnvironment env;
    std::vector<char> storage;
};

TEST(EnvironmentVariables, StoringTwiceReplacesTheValue) {
    TestEnvironment env;
    TestNumber three(3), four(4);
    EXPECT_TRUE(env.StoreVariable("x", three));
    EXPECT_TRUE(env.StoreVariable("x", four));  // the number that held 3 is deleted (a leak fails)
    EXPECT_EQ(env.variables.count, 1);
    EXPECT_EQ(env.Variable("x"), 4);
    EXPECT_EQ(env.ErrorCount(), 0);
}

TEST(EnvironmentVariables, TheStoreKeepsACopy) {
    TestEnvironment env;
    TestNumber source(3);
    EXPECT_TRUE(env.StoreVariable("x", source));
    // The source is changed after it was stored. If the store kept a reference, x would now read
    // 10.
    source.AssignDouble(10, env);
    EXPECT_EQ(env.Variable("x"), 3);
    // Storing a variable's own number back under its name is safe.
    EXPECT_TRUE(env.StoreVariable("x", *env.variables.Find("x")->value));
    EXPECT_EQ(env.Variable("x"), 3);
}

TEST(EnvironmentVariables, LookupAssignsAndLeavesTheStoredNumber) {
    TestEnvironment env;
    env.Store("x", 5);
    TestNumber result;
    EXPECT_TRUE(env.LookupVariable("x", result));
    EXPECT_EQ(result.value, 5);
    // The same check in the other direction: changing the number that was filled by the lookup
    // must not reach the stored one.
    result.AssignDouble(1, env);
    EXPECT_EQ(env.Variable("x"), 5);
}

// The count below also shows that a failed lookup does not create an entry for the missing name.
TEST(EnvironmentVariables, LookupOfAMissingNameReportsOnceAndChangesNothing) {
    TestEnvironment env;
    env.Store("x", 1);
    TestNumber result(7);
    EXPECT_FALSE(env.LookupVariable("X", result));  // names are compared exactly
    EXPECT_EQ(env.Errors(), Strings{"Failed to find variable \"X\" in the environment."});
    EXPECT_EQ(env.variables.count, 1);
    EXPECT_EQ(env.Variable("x"), 1);
}

// The border lies between 511 and 512 characters. The longer name is refused rather than
// shortened, since a shortened name would have left an entry in the store.
TEST(EnvironmentVariables, ANameTooLongForTheStoreIsRefused) {
    TestEnvironment env;
    TestNumber one(1);
    std::string longName(512, 'n');
    EXPECT_FALSE(env.StoreVariable(longName.c_str(), one));
    EXPECT_EQ(env.variables.count, 0);
    EXPECT_TRUE(env.StoreVariable(longName.substr(0, 511).c_str(), one));
}

// The index counts from the oldest message, here 0 to 2. One past the end and a negative index
// both give null, which callers have to expect.
TEST(EnvironmentErrors, MessagesAccumulateOldestFirst) {
    TestEnvironment env;
    env.AddError("first %d", 1);
    env.AddError("second");
    env.AddError("Failed to lookup variable \"%s\".", "100%s");  // user text is data, not a format
    EXPECT_EQ(env.Errors(), (Strings{"first 1", "second", "Failed to lookup variable \"100%s\"."}));
    EXPECT_EQ(env.ErrorMessage(3), nullptr);
    EXPECT_EQ(env.ErrorMessage(-1), nullptr);
}

// The argument says how many messages stay, not how many go: keeping 3 of 4 drops only m0. A count
// above the length changes nothing, and a negative one empties the list as 0 does.
TEST(EnvironmentErrors, KeepingTheNewestForgetsTheOldest) {
    struct Case {
        int count;
        Strings kept;
    };
    const Case cases[] = {
        {5, {"m0", "m1", "m2", "m3"}},
        {4, {"m0", "m1", "m2", "m3"}},
        {3, {"m1", "m2", "m3"}},
        {1, {"m3"}},
        {0, {}},
        {-2, {}},
    };
    for (const Case& c : cases) {
        TestEnvironment env;
        for (int i = 0; i < 4; ++i) env.AddError("m%d", i);
        env.KeepNewestErrors(c.count);
        EXPECT_EQ(env.Errors(), c.kept) << c.count;
        // Removing from the front must leave the list intact, and the message added next shows
        // that it can still grow, even after it was emptied.
        EXPECT_TRUE(env.errors.IsConsistent()) << c.count;
        env.AddError("later");
        EXPECT_EQ(env.Errors().back(), "later");
    }
}

// The text before the name takes 25 characters, so 998 of the 2000 letters fit into 1023 and the
// words after the name are lost. The message is still stored, not dropped.
TEST(EnvironmentErrors, LongMessagesAreCutToTheFormattingBuffer) {
    TestEnvironment env;
    std::string name(2000, 'v');
    env.AddError("Failed to find variable \"%s\" in the environment.", name.c_str());
    ASSERT_EQ(env.ErrorCount(), 1);
    std::string message = env.ErrorMessage(0);
    EXPECT_EQ(message.size(), 1023u);
    EXPECT_EQ(message, ("Failed to find variable \"" + name).substr(0, 1023));
}

// Control bytes of the user's text show as \xNN; the escapes count within the 1023 characters and are
// never cut in half.
TEST(EnvironmentErrors, ControlBytesAreEscaped) {
    struct Case {
        std::string name;
        std::string message;
    };
    // Tab, newline and carriage return get the same two-digit hex form as the others, and 0x7f
    // counts as a control byte. Higher bytes pass through, which keeps UTF-8 letters readable.
    const std::vector<Case> cases = {
        {"\x1b[31mred", "Failed to lookup variable \"\\x1b[31mred\"."},
        {"tab\tnew\nline\r\x7f\x01", "Failed to lookup variable \"tab\\x09new\\x0aline\\x0d\\x7f\\x01\"."},
        {"caf\xc3\xa9", "Failed to lookup variable \"caf\xc3\xa9\"."},  // bytes above 127 stay as they are
        // 27 + 993 characters before the escape: its four do not fit in 1023, and it is left out with the
        // rest; one character less and it fits, the closing quote no more.
        {std::string(993, 'v') + "\x1b", "Failed to lookup variable \"" + std::string(993, 'v')},
        {std::string(992, 'v') + "\x1b", "Failed to lookup variable \"" + std::string(992, 'v') + "\\x1b"},
    };
    // A new environment for each case keeps the message under test at index 0.
    for (const Case& c : cases) {
        TestEnvironment env;
        env.AddError("Failed to lookup variable \"%s\".", c.name.c_str());
        ASSERT_EQ(env.ErrorCount(), 1);
        EXPECT_EQ(std::string(env.ErrorMessage(0)), c.message);
        EXPECT_LE(std::strlen(env.ErrorMessage(0)), 1023u);
    }
}

// With a growing text attached, the output goes there whole, past every buffer and scratch size.
TEST(EnvironmentOutput, AGrowingTextTakesEverythingWhole) {
    TestEnvironment env;
    Utilities::GrowingText text;
    // The environment only points to the text, which is a local declared after it and so destroyed
    // first. That is why the pointer is cleared again before the test ends.
    env.outputText = &text;
    std::string longText(20000, 't');
    EXPECT_TRUE(env.Output("%s|%d", longText.c_str(), 7));
    StringNumber s;
    std::string printed(30000, 's');
    s.AssignString(printed.c_str(), env);
    EXPECT_TRUE(env.PrintNumber(s));
    env.Store("x", 3);
    EXPECT_TRUE(env.PrintVariables());
    env.outputText = nullptr;
    // Comparing inside EXPECT_TRUE keeps more than 50000 characters out of the report if the test
    // fails. The order shows that formatted output, printed numbers and the listing all go to the
    // same text.
    EXPECT_TRUE(std::string(text.c_str()) == longText + "|7" + printed + "There is 1 variable:\n\nx = 3\n\n");
}

// This test does not call Attach. Output, PrintNumber and PrintVariables tell of the missing
// buffer by returning false.
TEST_F(OutputFixture, WithoutABufferOutputDoesNothing) {
    EXPECT_FALSE(env.Output("text"));
    EXPECT_FALSE(env.PrintVariables());
    env.PrintInformation();  // writes nowhere and does not crash
    TestNumber n(1);
    EXPECT_FALSE(env.PrintNumber(n));
}

// The second call continues at the terminator the first one left. Its text arrives as an argument,
// so the %d in it is not read as a format.
TEST_F(OutputFixture, OutputAppendsFormattedText) {
    Attach(256);
    EXPECT_TRUE(env.Output("a=%d ", 1));
    EXPECT_TRUE(env.Output("%s", "100%d"));
    EXPECT_EQ(Text(), "a=1 100%d");
}

// The test of env_info() in calculator_control_test.cpp expects the same text, so a change of the
// wording has to be made in both places.
TEST_F(OutputFixture, TheInformationText) {
    Attach(1024);
    env.PrintInformation();
    EXPECT_EQ(Text(),
              "Functions available in every environment:\n\n"
              "\tenv_info() -- Show environment information.\n"
              "\tdump_vars() -- Display all currently stored variables.\n"
              "\n");
}

TEST_F(OutputFixture, AFullBufferIsFilledToItsLastByteAndNeverPast) {
    // Sixteen bytes hold 15 characters and the terminator: ten from the first call and five from
    // the second. After that nothing fits, and a further call fails and leaves the text as it was.
    Attach(16);
    EXPECT_TRUE(env.Output("0123456789"));
    EXPECT_FALSE(env.Output("abcdefghij"));  // cut: only five characters fit
    EXPECT_EQ(Text(), "0123456789abcde");
    EXPECT_FALSE(env.Output("z"));
    EXPECT_EQ(Text(), "0123456789abcde");
    EXPECT_TRUE(CanariesIntact(16));
}

TEST_F(OutputFixture, ABufferWithoutTerminatorIsLeftAlone) {
    Attach(8);
    // Overwrites the terminator set by Attach and fills the whole declared size. The search for
    // the end of the text must stop after 8 bytes, because the bytes behind them hold no
    // terminator either.
    std::memset(storage.data(), 'x', 8);
    EXPECT_FALSE(env.Output("y"));
    // The length is given because there is no terminator to stop at.
    EXPECT_EQ(std::string(storage.data(), 8), "xxxxxxxx");
    EXPECT_TRUE(CanariesIntact(8));
}

// The buffer has plenty of room here; the limit is the formatting step, which passes on 5119
// characters. False means that text was cut, not that nothing was written.
TEST_F(OutputFixture, FormattedTextIsCutToTheScratchBuffer) {
    Attach(20000);
    std::string text(6000, 't');
    EXPECT_FALSE(env.Output("%s", text.c_str()));
    EXPECT_EQ(Text(), text.substr(0, 5119));
}

TEST_F(OutputFixture, PrintNumberAppendsTheWholePrintedText) {
    Attach(20000);
    StringNumber s;
    // With the two characters added below this makes 8002, well over the 5119 that Output lets
    // through. A printed number must therefore not take the same way as formatted text.
    std::string text(8000, 's');
    text += "%d";
    s.AssignString(text.c_str(), env);
    EXPECT_TRUE(env.PrintNumber(s));
    EXPECT_EQ(Text(), text);  // not cut to the scratch buffer, and not taken as a format
}

// The listing opens with a blank line for no variables and for several, but not for exactly one.
// This test and the next two fix all three forms.
TEST_F(OutputFixture, ListingWithoutVariables) {
    Attach(1024);
    EXPECT_TRUE(env.PrintVariables());
    EXPECT_EQ(Text(), "\nThere are currently no variables stored.\n\n");
}

TEST_F(OutputFixture, ListingOfOneVariableHasNoBlankLineFirst) {
    Attach(1024);
    env.Store("x", 3);
    EXPECT_TRUE(env.PrintVariables());
    EXPECT_EQ(Text(), "There is 1 variable:\n\nx = 3\n\n");
}

// The variables are listed in the order of their buckets, not in the order they were stored.
// Another hash function or number of buckets may turn the expected text around.
TEST_F(OutputFixture, ListingOfTwoVariablesFollowsTheMapOrder) {
    Attach(1024);
    env.Store("ab", 1);  // bucket 369
    env.Store("ba", 2);  // bucket 362: listed first
    EXPECT_TRUE(env.PrintVariables());
    EXPECT_EQ(Text(), "\nThere are 2 variables:\n\nba = 2\nab = 1\n\n");
}

// With a = 4 the results are -4 and 1 / 4 = 0.25. Inverting zero leaves the one message about the
// division.
TEST(NumberDefaults, NegationAndInverseGoThroughAScratchNumber) {
    TestEnvironment env;
    TestNumber a(4), result;
    EXPECT_TRUE(result.AssignNegation(a, env));
    EXPECT_EQ(result.value, -4);
    EXPECT_TRUE(result.AssignInverse(a, env));
    EXPECT_EQ(result.value, 0.25);
    TestNumber zero(0);
    EXPECT_FALSE(result.AssignInverse(zero, env));
    EXPECT_EQ(env.Errors(), Strings{"Division by zero."});
    env.numbersLeft = 0;  // no scratch number to be had
    EXPECT_FALSE(result.AssignNegation(a, env));
    EXPECT_FALSE(result.AssignInverse(a, env));
    // Still only the message from the division by zero: without a scratch number both operations
    // fail silently.
    EXPECT_EQ(env.ErrorCount(), 1);
}

// Neither number type implements the products, so both fall back on the interface's defaults.
// Those report each failed call, while the calculus defaults leave the message to their caller.
TEST(NumberDefaults, UnimplementedProductsReportAndFail) {
    TestEnvironment env;
    TestNumber a(1), b(2), result;
    StringNumber s;
    EXPECT_FALSE(result.AssignInnerProduct(a, b, env));
    EXPECT_FALSE(result.AssignOuterProduct(a, b, env));
    EXPECT_FALSE(s.AssignInnerProduct(s, s, env));
    EXPECT_FALSE(s.AssignOuterProduct(s, s, env));
    EXPECT_EQ(env.Errors(), (Strings{"The derived class did not implement the inner product.",
                                     "The derived class did not implement the outer product.",
                                     "The derived class did not implement the inner product.",
                                     "The derived class did not implement the outer product."}));
    EXPECT_FALSE(result.AssignDerivative(a, "x", env));
    EXPECT_FALSE(result.AssignAntiDerivative(a, "x", env));
    EXPECT_EQ(env.ErrorCount(), 4);  // the calculus defaults fail without a message
}

// The roles are reversed compared with Assign: the number the method is called on is the source,
// and the argument is changed.
TEST(NumberDefaults, AssignToHandsTheValueToTheTarget) {
    TestEnvironment env;
    TestNumber a(6), target;
    EXPECT_TRUE(a.AssignTo(target, env));
    EXPECT_EQ(target.value, 6);
}

TEST(StringNumberValues, AssignDoubleUsesSixDecimals) {
    TestEnvironment env;
    StringNumber s;
    const std::pair<double, const char*> cases[] = {{2.5, "2.500000"}, {-1, "-1.000000"}, {0, "0.000000"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(s.AssignDouble(c.first, env));
        EXPECT_STREQ(s.text, c.second);
    }
    // The most negative double needs a sign, 309 digits, the point and six decimals, together 317
    // characters, plus room for the terminator.
    EXPECT_TRUE(s.AssignDouble(-1.7976931348623157e308, env));  // the longest "%f" text still fits
    EXPECT_EQ(std::strlen(s.text), 317u);
}

// From another number type the string takes what that type prints, so 3 becomes "3" and not the
// "3.000000" that AssignDouble would give. From a string number it takes the text unchanged,
// without evaluating it.
TEST(StringNumberValues, AssignTakesTextsAndPrintedForms) {
    TestEnvironment env;
    StringNumber s, t;
    TestNumber three(3);
    EXPECT_TRUE(s.Assign(three, env));
    EXPECT_STREQ(s.text, "3");
    t.AssignString("e1 + 1", env);
    EXPECT_TRUE(s.Assign(t, env));
    EXPECT_STREQ(s.text, "e1 + 1");
    // Source and target share one text here, so the old text must not be released before it has
    // been read.
    EXPECT_TRUE(s.Assign(s, env));  // itself: unchanged
    EXPECT_STREQ(s.text, "e1 + 1");
}

// A number whose printed form fills the whole scratch buffer of a string number.
class WideNumber : public TestNumber {
  public:
    bool Print(char* buffer, int bufferSize, bool, Environment&) const override {
        // The 600 characters are longer than the buffer, so snprintf stores bufferSize - 1 of them
        // and a terminator.
        std::string wide(600, 'w');
        std::snprintf(buffer, bufferSize, "%s", wide.c_str());
        return true;  // a printer that cuts without saying so
    }
};

// The printer's return value does not show the cut, and a text that just fits looks the same as a
// shortened one. A completely filled buffer therefore counts as failure, and the earlier text
// stays.
TEST(StringNumberValues, APrintedFormThatMayBeCutIsRefused) {
    TestEnvironment env;
    StringNumber s;
    s.AssignString("kept", env);
    WideNumber wide;
    EXPECT_FALSE(s.Assign(wide, env));
    EXPECT_STREQ(s.text, "kept");
}

TEST(StringNumberValues, PrintFailsOnAShortBufferWithoutPassingIt) {
    TestEnvironment env;
    StringNumber s, empty;
    s.AssignString("abcdef", env);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Four bytes take three characters and the terminator. The '#' at index 4 shows that nothing
    // was written beyond, and a size of 7 is then the exact fit for six characters.
    EXPECT_FALSE(s.Print(buffer, 4, false, env));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_TRUE(s.Print(buffer, 7, true, env));  // the latex flag is ignored
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_TRUE(empty.Print(buffer, 8, false, env));  // no text prints as the empty text
    EXPECT_STREQ(buffer, "");
}

// A string number cannot calculate, but it says so only by returning false, so any message has to
// come from the caller. Compare is the exception: it succeeds and answers ORDER_NONE.
TEST(StringNumberValues, ArithmeticAndTestsFailWithoutMessages) {
    TestEnvironment env;
    StringNumber s, a, b;
    bool flag = false;
    double d = 0;
    int order = -1;
    EXPECT_FALSE(s.AssignSum(a, b, env));
    EXPECT_FALSE(s.AssignDifference(a, b, env));
    EXPECT_FALSE(s.AssignProduct(a, b, env));
    EXPECT_FALSE(s.AssignQuotient(a, b, env));
    EXPECT_FALSE(s.AssignZero(env));
    EXPECT_FALSE(s.AssignOne(env));
    EXPECT_FALSE(s.IsZero(flag, env));
    EXPECT_FALSE(s.ReservedPredicate(flag, env));
    EXPECT_FALSE(s.GetDouble(d, env));
    EXPECT_FALSE(s.AssignDerivative(a, "x", env));
    EXPECT_FALSE(s.AssignAntiDerivative(a, "x", env));
    EXPECT_EQ(env.ErrorCount(), 0);
    EXPECT_TRUE(s.Compare(a, order, env));
    EXPECT_EQ(order, ORDER_NONE);
    // This stands after the check of the error count, so only the return value is tested here.
    EXPECT_FALSE(s.AssignInverse(a, env));  // the quotient of string numbers fails
}

TEST(StringNumberValues, CopyHasTheTextAndNoTree) {
    TestEnvironment env;
    StringNumber s, none;
    s.AssignString("1 + 2", env);
    Number* copy = s.Copy(env);
    // The type has to be certain before the cast below, so the test stops here if it is wrong.
    ASSERT_TRUE(copy->IsTypeOf("StringNumber"));
    StringNumber* c = static_cast<StringNumber*>(copy);
    EXPECT_STREQ(c->text, "1 + 2");
    // Each number has its own memory for the text, so deleting the copy leaves the original
    // usable. For the same reason the copy starts without a cached tree instead of sharing one.
    EXPECT_NE(c->text, s.text);
    EXPECT_EQ(c->cachedTree, nullptr);
    EXPECT_FALSE(c->cacheValid);
    delete copy;
    // A number without a text is copied as one without a text; null does not turn into an empty
    // string.
    Number* noText = none.Copy(env);
    EXPECT_EQ(static_cast<StringNumber*>(noText)->text, nullptr);
    delete noText;
}

}  // namespace
