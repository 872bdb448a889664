// Unit tests of the calculator facade and of string numbers: compilation over one environment,
// execution of strings with "#", the cached tree, and the bound on nested string evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/string_number.h"
#include "support/test_number.h"
#include "support/tree_dump.h"

using namespace Vantor;
using TestSupport::TestEnvironment;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

class StringNumberTest : public ::testing::Test {
  protected:
    // Compiles and evaluates a text by the result protocol; NaN on failure or for a non-test result.
    double Run(const std::string& text, bool expectSuccess = true) {
        Calculator calculator(&env, false);
        Evaluator* tree = calculator.Compile(text.c_str());
        double value = std::nan("");
        bool ok = false;
        if (tree) {
            Number* result = CreateResultNumberFor(tree, env);
            ok = tree->EvaluateResult(*result, env);
            if (ok && result->IsTypeOf("FloatingPointNumber"))
                value = static_cast<TestNumber*>(result)->value;
            delete result;
            delete tree;
        }
        EXPECT_EQ(ok, expectSuccess) << text;
        return value;
    }
    void StoreString(const char* name, const char* text) {
        StringNumber s;
        s.AssignString(text, env);
        env.StoreVariable(name, s);
    }
    Strings Errors() const { return env.Errors(); }

    TestEnvironment env;
};

TEST_F(StringNumberTest, CompilingAnEmptyTextFails) {
    Calculator calculator(&env, false);
    EXPECT_EQ(calculator.Compile(""), nullptr);
    EXPECT_EQ(calculator.Compile(nullptr), nullptr);
    EXPECT_EQ(Errors(),
              (Strings{"Could not find the evaluating token.", "Could not find the evaluating token."}));
    EXPECT_STREQ(calculator.ClassName(), "Calculator");
    EXPECT_TRUE(calculator.IsTypeOf("Calculator"));
    EXPECT_FALSE(calculator.IsTypeOf("Environment"));
}

TEST_F(StringNumberTest, CompilingTwiceGivesIndependentTrees) {
    Calculator calculator(&env, false);
    Evaluator* first = calculator.Compile("x = 1 + 2");
    Evaluator* second = calculator.Compile("x = 1 + 2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    delete first;  // the second tree does not share the first's nodes
    TestNumber result;
    EXPECT_TRUE(second->EvaluateResult(result, env));
    EXPECT_EQ(result.value, 3);
    delete second;
}

TEST_F(StringNumberTest, MessagesOfFailedCompilationsAccumulate) {
    Calculator calculator(&env, false);
    EXPECT_EQ(calculator.Compile("x !"), nullptr);  // the tokenizer fails: nothing is parsed
    EXPECT_EQ(calculator.Compile("(a"), nullptr);
    EXPECT_EQ(Errors(),
              (Strings{"Failed to recognize token starting at: \"!\".", "Unbalanced parenthesis encountered!",
                       "Could not find the evaluating token."}));
}

TEST_F(StringNumberTest, TheCalculatorOwnsItsEnvironmentOnlyWhenTold) {
    {
        Calculator borrowing(&env, false);
        env.Store("x", 1);
        env.AddError("kept");
    }
    EXPECT_EQ(env.Variable("x"), 1);
    EXPECT_EQ(Errors(), Strings{"kept"});
    TestEnvironment* owned = new TestEnvironment;
    owned->Store("y", 2);
    Calculator owning(owned, true);  // deletes the environment with its variables: a leak fails
    Evaluator* tree = owning.Compile("y");
    ASSERT_NE(tree, nullptr);
    delete tree;
}

TEST_F(StringNumberTest, HashExecutesStrings) {
    EXPECT_EQ(Run("#\"1 + 2\""), 3);
    EXPECT_EQ(Run("#3"), 3);
    EXPECT_EQ(Run("s = \"x = 5\""), 0);  // a string assignment has the value zero
    EXPECT_EQ(Run("#s"), 5);             // and executing the variable's string assigns x
    EXPECT_EQ(env.Variable("x"), 5);
    EXPECT_EQ(Run("t = s"), 0);  // a variable holding a string copies as a string
    EXPECT_EQ(Run("#t + 1"), 6);
    EXPECT_TRUE(Errors().empty());
    Run("#\"\"", false);  // the empty string does not parse
    EXPECT_EQ(Errors(), (Strings{"Could not find the evaluating token.", "The string \"\" does not parse.",
                                 "Failed to refresh cache for string number \"\".",
                                 "Failed to execute string argument of unary '#' operator."}));
}

TEST_F(StringNumberTest, StringsThatFailReadFromTheCauseOutwards) {
    Run("#\"1 +\"", false);
    Run("#\"1 !\"", false);
    Run("#\"y\"", false);
    EXPECT_EQ(Errors(), (Strings{
                            "Could not find the evaluating token.",
                            "Failed to create right operand for binary operator \"+\".",
                            "The string \"1 +\" does not parse.",
                            "Failed to refresh cache for string number \"1 +\".",
                            "Failed to execute string argument of unary '#' operator.",
                            "Failed to recognize token starting at: \"!\".",
                            "The string \"1 !\" does not tokenize.",
                            "Failed to refresh cache for string number \"1 !\".",
                            "Failed to execute string argument of unary '#' operator.",
                            "Failed to find variable \"y\" in the environment.",
                            "Failed to lookup variable \"y\".",
                            "Failed to evaluate cached evaluation tree for \"y\".",
                            "Failed to execute string argument of unary '#' operator.",
                        }));
    EXPECT_EQ(StringNumber::RecursionDepth(), 0);
}

TEST_F(StringNumberTest, TheTreeIsParsedOncePerText) {
    StringNumber s;
    s.AssignString("1 + 2", env);
    EXPECT_FALSE(s.cacheValid);
    TestNumber result;
    int created = env.numbersCreated;
    EXPECT_TRUE(s.Evaluate(result, env));
    EXPECT_EQ(result.value, 3);
    EXPECT_TRUE(s.cacheValid);
    Evaluator* tree = s.cachedTree;
    ASSERT_NE(tree, nullptr);
    int afterFirst = env.numbersCreated;
    EXPECT_GT(afterFirst, created);  // parsing made the literals' numbers
    EXPECT_TRUE(s.Evaluate(result, env));
    EXPECT_EQ(s.cachedTree, tree);
    // The second evaluation parsed nothing: only the operation's two operand numbers were made.
    EXPECT_EQ(env.numbersCreated - afterFirst, 2);
    EXPECT_EQ(TestSupport::Dump(s.cachedTree, env), "(+ 1 2)");

    s.AssignString("4", env);  // a new text makes the number stale
    EXPECT_FALSE(s.cacheValid);
    EXPECT_EQ(s.cachedTree, nullptr);
    EXPECT_TRUE(s.Evaluate(result, env));
    EXPECT_EQ(result.value, 4);
}

TEST_F(StringNumberTest, ACopyParsesAgainOnItsFirstEvaluation) {
    StringNumber s;
    s.AssignString("2 * 3", env);
    TestNumber result;
    EXPECT_TRUE(s.Evaluate(result, env));
    Number* copy = s.Copy(env);
    StringNumber* c = static_cast<StringNumber*>(copy);
    EXPECT_EQ(c->cachedTree, nullptr);
    EXPECT_FALSE(c->cacheValid);
    EXPECT_TRUE(c->Evaluate(result, env));
    EXPECT_EQ(result.value, 6);
    EXPECT_NE(c->cachedTree, nullptr);
    EXPECT_NE(c->cachedTree, s.cachedTree);
    delete copy;
}

TEST_F(StringNumberTest, AFailedRefreshLeavesTheNumberStaleWithItsText) {
    StringNumber s;
    s.AssignString("(", env);
    EXPECT_FALSE(s.Refresh(env));
    EXPECT_FALSE(s.cacheValid);
    EXPECT_STREQ(s.text, "(");
    EXPECT_FALSE(s.Refresh(env));  // tries again
    EXPECT_EQ(Errors(), (Strings{"The string \"(\" does not parse.", "The string \"(\" does not parse."}));
}

TEST_F(StringNumberTest, TheCachedTreeKeepsTheEnvironmentOfItsFirstEvaluation) {
    TestEnvironment withConstant;
    withConstant.constants = {{"k", 7}};
    StringNumber s;
    s.AssignString("k", env);
    TestNumber result;
    EXPECT_TRUE(s.Evaluate(result, withConstant));
    EXPECT_EQ(result.value, 7);
    // In an environment without the constant, k would be a missing variable; the cached tree is reused.
    EXPECT_TRUE(s.Evaluate(result, env));
    EXPECT_EQ(result.value, 7);
}

TEST_F(StringNumberTest, AssignToEvaluatesIntoTheTarget) {
    StringNumber s, target;
    s.AssignString("\"inner\"", env);
    TestNumber number;
    StringNumber sum;
    sum.AssignString("1 + 1", env);
    EXPECT_TRUE(sum.AssignTo(number, env));
    EXPECT_EQ(number.value, 2);
    EXPECT_TRUE(s.AssignTo(target, env));  // the target takes the text, then the value of the text
    EXPECT_STREQ(target.text, "inner");
    EXPECT_TRUE(s.AssignTo(s, env));  // into itself: the text's value replaces the text
    EXPECT_STREQ(s.text, "inner");
    EXPECT_EQ(StringNumber::RecursionDepth(), 0);
}

TEST_F(StringNumberTest, TenNestedEvaluationsRunAndTheEleventhBailsOut) {
    // sN holds "#s(N-1)" and s0 holds "1": executing sN nests N + 1 string evaluations.
    StoreString("s0", "1");
    for (int n = 1; n <= 10; ++n) {
        std::string name = "s" + std::to_string(n);
        std::string text = "#s" + std::to_string(n - 1);
        StoreString(name.c_str(), text.c_str());
    }
    EXPECT_EQ(Run("#s9"), 1);  // ten nested evaluations
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(StringNumber::RecursionDepth(), 0);
    Run("#s10", false);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "Bailing out to prevent possible infinite recursion.");
    EXPECT_EQ(StringNumber::RecursionDepth(), 0);
}

TEST_F(StringNumberTest, AStringThatExecutesItselfStopsAtTheEleventhLevel) {
    StoreString("s", "#s");
    Run("#s", false);
    Strings expected{"Bailing out to prevent possible infinite recursion."};
    for (int level = 10; level >= 1; --level) {
        expected.push_back("Failed to execute string argument of unary '#' operator.");
        expected.push_back("Failed to evaluate cached evaluation tree for \"#s\".");
    }
    expected.push_back("Failed to execute string argument of unary '#' operator.");
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(StringNumber::RecursionDepth(), 0);
    // The counter is back at 0, so a fresh evaluation runs normally.
    EXPECT_EQ(Run("#\"5\""), 5);
}

}  // namespace
