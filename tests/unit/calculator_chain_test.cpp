// Unit tests of flat chains (1 + 1 + ... + 1, long products, long argument lists): they compile into
// the trees that splitting at one operator at a time made, evaluate as calling each node did, and have
// no length limit; nesting (parentheses, calls, unary operators, "=" and ":" chains) keeps its limit.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "calculator/operation_evaluator.h"
#include "calculator/parser.h"
#include "calculator/tokenizer.h"
#include "support/ga_session.h"
#include "support/reference_parser.h"
#include "support/test_number.h"
#include "support/tree_dump.h"

using namespace Vantor;
using TestSupport::Dump;
using TestSupport::TestEnvironment;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

// Joins n copies of s and gives an empty text for 0. The size is reserved up front because some
// texts reach hundreds of thousands of characters; n must not be negative, as the cast would turn
// it into a huge size.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What compiling a text gave: the tree's shape ("none" without a tree), the messages, and the tree.
struct Compiled {
    // A third value, "no tokens", marks a text that the tokenizer refused, so that it is not
    // confused with one that the parser refused.
    std::string shape;
    Strings messages;
    std::unique_ptr<Evaluator> tree;
};

// Runs the shared tokenizer and then one of the two parsers, so a difference between two results
// comes from parsing. The messages are whatever env holds at the end, so callers that compare them
// pass an environment without earlier errors.
Compiled CompileWith(bool reference, const std::string& text, TestEnvironment& env) {
    Compiled out;
    Utilities::DeletingList tokens;
    if (!Tokenizer().Tokenize(text.c_str(), tokens, env)) {
        out.shape = "no tokens";
    } else {
        // The token list dies when this function returns while the tree is evaluated later, so a
        // tree must not depend on its tokens.
        out.tree.reset(reference ? TestSupport::ReferenceParse(tokens, env) : Parser().Parse(tokens, env));
        out.shape = out.tree ? Dump(out.tree.get(), env) : "none";
    }
    out.messages = env.Errors();
    return out;
}

// Gives both sides of a comparison the same starting values. No y is defined here, which lets the
// texts that use y reach the failing lookup at different places in a chain.
void Configure(TestEnvironment& env) {
    env.symbols = {{"x", 10}, {"a", 2}, {"b", 3}};
    env.constants = {{"pi", 3.5}};
    env.Store("v", 4);
    env.Store("w", 0);
}

// The evaluation of before: every combining node (arithmetic, comparison, logic) calls its operands.
bool CallingEvaluate(const Evaluator* node, Number& result, Environment& env) {
    auto* binary = dynamic_cast<const BinaryOperationEvaluator*>(node);
    // Other nodes go through their own EvaluateResult, and so does what lies beneath them. The
    // recursion below therefore covers the combining nodes connected to the root, not a chain
    // inside a function's arguments.
    if (!binary || !binary->CombinesOperands())
        return node->EvaluateResult(result, env);
    // With both operands missing, both messages are added before the summary, left one first. The
    // order matters because the tests compare whole message lists.
    if (!binary->left || !binary->right) {
        if (!binary->left)
            env.AddError("Binary operator has no left operand.");
        if (!binary->right)
            env.AddError("Binary operator has no right operand.");
        env.AddError("Failed to evaluate binary operator operands.");
        return false;
    }
    // Both numbers are made before either operand is evaluated. That order fixes where an
    // evaluation runs out of numbers, so moving the second one after the left operand would change
    // the failure points being compared.
    std::unique_ptr<Number> a(CreateResultNumberFor(binary, env));
    std::unique_ptr<Number> b(CreateResultNumberFor(binary, env));
    const char* failure = nullptr;
    // The first failure ends the chain of conditions: after a failed left operand the right one is
    // not evaluated, so it adds no messages and makes no assignments.
    if (!a || !b)
        failure = "Failed to create numbers from environment for binary operation.";
    else if (!CallingEvaluate(binary->left, *a, env))
        failure = "Failed to evaluate left operand of binary operator.";
    else if (!CallingEvaluate(binary->right, *b, env))
        failure = "Failed to evaluate right operand of binary operator.";
    // Each level adds its two messages on the way up, so the innermost failure is reported first.
    if (failure) {
        env.AddError("%s", failure);
        env.AddError("Failed to evaluate binary operator operands.");
        return false;
    }
    return binary->Combine(result, *a, *b, env);
}

// What evaluating a tree gave: success, the value's text, the messages, the numbers made.
struct Evaluated {
    bool ok;
    std::string value;
    Strings messages;
    int numbers;
    // The count of numbers takes part in equality, so an evaluation that reaches the same value
    // with more or fewer temporaries is a mismatch.
    bool operator==(const Evaluated& o) const {
        return ok == o.ok && value == o.value && messages == o.messages && numbers == o.numbers;
    }
};

// Lets gtest show both sides of a failed comparison in readable form.
std::ostream& operator<<(std::ostream& os, const Evaluated& e) {
    os << (e.ok ? "ok " : "failed ") << e.value << " after " << e.numbers << " numbers:";
    for (const std::string& m : e.messages) os << " [" << m << "]";
    return os;
}

// Compiles in an environment of its own with the current parser and then evaluates in one of two
// ways; calling chooses the evaluation, not the parser. The tests pass -1 as numbersLeft for a run
// that is not meant to run out.
Evaluated EvaluateWith(bool calling, const std::string& text, int numbersLeft) {
    TestEnvironment env;
    Configure(env);
    Compiled c = CompileWith(false, text, env);
    Evaluated out{false, "", {}, 0};
    // A text without a tree gives the same failed result for both evaluations, so they compare
    // equal. Differences in compiling are left to the tests that compare shapes and messages.
    if (!c.tree)
        return out;
    // Remembers how many messages compiling left, so that the copy below starts with those of the
    // evaluation.
    int before = env.ErrorCount();
    // Set after compiling, so the budget and the count cover the evaluation alone, including the
    // result number made next.
    env.numbersLeft = numbersLeft;
    env.numbersCreated = 0;
    std::unique_ptr<Number> result(CreateResultNumberFor(c.tree.get(), env));
    if (result) {
        out.ok = calling ? CallingEvaluate(c.tree.get(), *result, env) : c.tree->EvaluateResult(*result, env);
        char text[256] = "";
        // If printing fails, ok stays true and the value stays empty.
        if (out.ok && result->Print(text, sizeof text, false, env))
            out.value = text;
    }
    for (int i = before; i < env.ErrorCount(); ++i) out.messages.push_back(env.ErrorMessage(i));
    out.numbers = env.numbersCreated;
    return out;
}

// Texts made to hit the edges of chains: operators side by side, missing operands, mixed levels.
const char* const edgeTexts[] = {
    "1 + 2 + 3",
    "1 - 2 - 3 + 4",
    "a * b / 2 * x",
    "a ^ b ^ 2",
    "v = w = 3",
    "a:b:c:d",
    "+ + x",
    "a + + b",
    "+ + + x",
    "a + + + b",
    "a + b + ",
    "+ a + b",
    "a + + ",
    "= = x",
    "a = = b",
    "a = b = ",
    "= a = b",
    "a = = ",
    "^ ^ x",
    "a ^ ^",
    "a ^ b ^ ^",
    "^ a ^ b",
    ": : x",
    "a : : b",
    "a:b:",
    ":a:b",
    "x~~~",
    "x~~~ y",
    "~~~",
    "~ ~ x",
    "-x~~",
    "#s~~",
    "a - - b - c",
    "a - -b - -c",
    "1 < 2 < 3",
    "1 == 1 == 1",
    "1 & 1 & 0",
    "0 | 0 | 1",
    "a * b + c * d + x",
    "(a + b) + (x)",
    "a + (b + ) + x",
    "a + (b",
    "(a + b",
    "sum(1, 2, 3) + 1",
    "sum(a + 1, b * 2,)",
    "sum(,)",
    "sum(a,,b) + 1",
    "e1(2) + 1",
    "y + 1 + 2",
    "1 + y + 2",
    "1 + 2 + y",
    "fail() * 2 * 3",
    "2 * fail() * 3",
    "1 + \"s\" + 2",
    "a . b . x",
    "a ^ b . x ^ 2",
    "v = a + b + x",
    "a + b = 3",
    "1 + 2 3",
    "(a)(b) + 1",
    "$x - 1 - 2",
    "2*-$x*3",
    "-a - b - x",
    "a + -b + -x",
    "#\"1 + 2\" + 3",
    "x + ) + 1",
};

TEST(FlatChains, CompileAsTheSplittingParserDid) {
    for (const char* text : edgeTexts) {
        // Two environments configured alike keep the messages of the two parsers apart.
        TestEnvironment newEnv, oldEnv;
        Configure(newEnv);
        Configure(oldEnv);
        Compiled now = CompileWith(false, text, newEnv);
        Compiled before = CompileWith(true, text, oldEnv);
        EXPECT_EQ(now.shape, before.shape) << text;
        EXPECT_EQ(now.messages, before.messages) << text;
    }
}

TEST(FlatChains, EvaluateAsCallingEachNodeDid) {
    for (const char* text : edgeTexts) {
        Evaluated now = EvaluateWith(false, text, -1);
        Evaluated before = EvaluateWith(true, text, -1);
        EXPECT_EQ(now, before) << text;
        // Running out of numbers at every point of the evaluation fails at the same point.
        for (int left = 0; left < before.numbers; ++left)
            EXPECT_EQ(EvaluateWith(false, text, left), EvaluateWith(true, text, left))
                << text << " with " << left;
    }
}

// Law on seeded random texts of chain-heavy pieces: the same trees, messages and evaluations as the
// splitting parser and the calling evaluation.
TEST(FlatChains, RandomTextsMatchTheSplittingParser) {
    // A new seed for every run widens the coverage over time. The trace prints it with a failure;
    // putting it in place of the random_device call repeats the same texts.
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const char* operands[] = {"a",  "b",      "1",         "2.5",     "$x",    "y",   "v",
                              "pi", "fail()", "sum(a, 1)", "(a + 1)", "\"s\"", "(b)", "x"};
    // The entries +, - and * appear twice, so each is drawn 2 times in 15 and the others once,
    // which favours longer arithmetic chains.
    const char* operators[] = {"+", "-", "*", "/", "^", ".", "<", "==", "&", "|", "=", ":", "+", "-", "*"};
    const char* extras[] = {"(", ")", ",", "~", "#", "-", " ", "sum(", "+", "^"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int length = 1 + static_cast<int>(rng() % 16);
        for (int i = 0; i < length; ++i) {
            // Of ten picks, four are operands, four operators and two extras. Nothing forces them
            // to alternate, so missing operands and unbalanced parentheses come up along with
            // valid texts.
            unsigned pick = rng() % 10;
            if (pick < 4)
                text += operands[rng() % (sizeof operands / sizeof operands[0])];
            else if (pick < 8)
                text += operators[rng() % (sizeof operators / sizeof operators[0])];
            else
                text += extras[rng() % (sizeof extras / sizeof extras[0])];
            // The space keeps neighbouring pieces apart: two "=" in a row stay two operators and
            // do not become "==".
            text += ' ';
        }
        TestEnvironment newEnv, oldEnv;
        Configure(newEnv);
        Configure(oldEnv);
        Compiled now = CompileWith(false, text, newEnv);
        Compiled before = CompileWith(true, text, oldEnv);
        // Stops at the first mismatch, since one text is enough to start from and further rounds
        // would bury it.
        ASSERT_EQ(now.shape, before.shape) << text;
        ASSERT_EQ(now.messages, before.messages) << text;
        // The evaluations compile the text again in new environments, so an assignment in one run
        // cannot reach the other.
        if (now.tree) {
            ASSERT_EQ(EvaluateWith(false, text, -1), EvaluateWith(true, text, -1)) << text;
        }
    }
}

TEST(FlatChains, HaveNoLengthLimit) {
    struct Case {
        std::string text;
        double value;
    };
    // The values are whole numbers that a double holds exactly, so they are compared without a
    // tolerance. The row with 995 open parentheses stays just under the nesting limit while its
    // innermost call has 250001 arguments: 995 + 250001 = 250996.
    const Case cases[] = {
        {"1" + Repeat(" + 1", 99999), 100000},
        {"1" + Repeat("+1-1", 50000), 1},
        {"1" + Repeat(" * 1", 100000), 1},
        {"100000" + Repeat(" - 1", 100000), 0},
        {"1" + Repeat(" / 1", 100000), 1},
        {"1" + Repeat(" < 2", 50000), 1},  // (1 < 2) < 2 ...: 1 < 2 each time
        {"1" + Repeat(" & 1", 50000), 1},
        {"0" + Repeat(" | 0", 50000) + " | 1", 1},
        {"sum(" + Repeat("1, ", 250000) + "1)", 250001},
        {Repeat("1+(", 995) + "sum(" + Repeat("1,", 250000) + "1)" + Repeat(")", 995), 995 + 250001},
        {"2 * 3" + Repeat(" + 2 * 3", 30000), 6 * 30001},
    };
    for (const Case& c : cases) {
        TestEnvironment env;
        Calculator calculator(&env, false);
        std::unique_ptr<Evaluator> tree(calculator.Compile(c.text.c_str()));
        // Messages quote the first 40 characters, as the whole text can be hundreds of thousands
        // long.
        ASSERT_NE(tree, nullptr) << c.text.substr(0, 40);
        std::unique_ptr<Number> result(CreateResultNumberFor(tree.get(), env));
        // The tree leans left, one level for each operator, so a call per level would nest up to
        // 100000 deep here. Destroying the tree at the end of the loop body has to cope with the
        // same depth.
        ASSERT_TRUE(tree->EvaluateResult(*result, env)) << c.text.substr(0, 40);
        EXPECT_EQ(static_cast<TestNumber*>(result.get())->value, c.value) << c.text.substr(0, 40);
        EXPECT_TRUE(env.Errors().empty()) << c.text.substr(0, 40);
    }
}

TEST(FlatChains, ALongChainThatFailsReportsEveryLevel) {
    TestEnvironment env;
    Calculator calculator(&env, false);
    const int n = 5000;
    // The unknown y is the leftmost operand and so the deepest, which makes its failure pass
    // through all 5000 additions.
    std::unique_ptr<Evaluator> tree(calculator.Compile(("y" + Repeat(" + 1", n)).c_str()));
    ASSERT_NE(tree, nullptr);
    std::unique_ptr<Number> result(CreateResultNumberFor(tree.get(), env));
    EXPECT_FALSE(tree->EvaluateResult(*result, env));
    Strings messages = env.Errors();
    // Two messages come from the lookup of y and two from each addition: 2 + 2 * 5000 = 10002.
    ASSERT_EQ(messages.size(), 2u + 2u * n);
    EXPECT_EQ(messages[0], "Failed to find variable \"y\" in the environment.");
    EXPECT_EQ(messages[1], "Failed to lookup variable \"y\".");
    // Walks the rest in pairs. Each level has to report the left operand before its summary, even
    // if the chain is evaluated without recursion.
    for (size_t i = 2; i < messages.size(); i += 2) {
        EXPECT_EQ(messages[i], "Failed to evaluate left operand of binary operator.");
        EXPECT_EQ(messages[i + 1], "Failed to evaluate binary operator operands.");
    }
}

TEST(FlatChains, NestingKeepsItsLimit) {
    // Within the limit every kind of nesting parses and evaluates, also around long chains.
    TestEnvironment env;
    Calculator calculator(&env, false);
    // Most texts stop at 999 repetitions, just inside the limit. The last has 100000 parentheses
    // directly inside one another and still compiles, so such redundant pairs must not count as
    // levels.
    for (const std::string& text :
         {Repeat("-(", 999) + "1" + Repeat(")", 999), Repeat("sum(", 999) + "1" + Repeat(")", 999),
          Repeat("(1 + ", 999) + "1" + Repeat(")", 999), "x" + Repeat("~", 999), Repeat("w = ", 999) + "1",
          "v" + Repeat(":\"\"", 999),
          Repeat("(", 100000) + "1" + Repeat(" + 1", 1000) + Repeat(")", 100000)}) {
        std::unique_ptr<Evaluator> tree(calculator.Compile(text.c_str()));
        EXPECT_NE(tree, nullptr) << text.substr(0, 20);
    }
    // The environment is shared by the texts above, so one check covers them all.
    EXPECT_TRUE(env.Errors().empty());

    // Beyond it, the depth message comes first; a failure costs no more than reading the text.
    const std::string deep[] = {
        Repeat("-(", 1001) + "1" + Repeat(")", 1001),
        "x" + Repeat("~", 1001),
        "x" + Repeat("~", 200000),
        Repeat("a = ", 1001) + "1",
        Repeat("a = ", 200000) + "1",
        "a" + Repeat(":b", 1001),
        "a" + Repeat(":b", 200000),
        Repeat("sum(", 1001) + "1" + Repeat(")", 1001),
        Repeat("(1 + ", 1001) + "1" + Repeat(")", 1001),
        Repeat("(1 + ", 200000) + "1" + Repeat(")", 200000),
        Repeat("1 + (", 1001) + "1" + Repeat(" + 1", 100000) + Repeat(")", 1001),
    };
    // A new environment for each text makes message 0 the first one of that text. The lengths of
    // 200000 check that a refusal does not exhaust the stack before the limit is noticed.
    for (const std::string& text : deep) {
        TestEnvironment deepEnv;
        Calculator deepCalculator(&deepEnv, false);
        std::unique_ptr<Evaluator> tree(deepCalculator.Compile(text.c_str()));
        EXPECT_EQ(tree, nullptr) << text.substr(0, 20);
        // Guards the read of message 0 below, which needs at least one error.
        ASSERT_GT(deepEnv.ErrorCount(), 0) << text.substr(0, 20);
        EXPECT_STREQ(deepEnv.ErrorMessage(0), "The expression is nested more than 1000 levels deep.");
    }
}

// Compares the whole list of messages, not just the first. The last two texts mix kinds: one "="
// with 1000 ":" and one "-" with 1000 "~" make 1001 levels, so the kinds have to share one count.
TEST(FlatChains, RefusedDeepChainsGiveTheMessagesOfBefore) {
    // Chains of "=", ":" and "~" one operator beyond the limit: the messages the splitting parser gave.
    for (const std::string& text :
         {Repeat("a = ", 1001) + "1", "a" + Repeat(":b", 1001), "x" + Repeat("~", 1001),
          "v = a" + Repeat(":b", 1000), "-x" + Repeat("~", 1000)}) {
        // Left without Configure, because these texts are refused before anything is evaluated.
        TestEnvironment newEnv, oldEnv;
        Compiled now = CompileWith(false, text, newEnv);
        Compiled before = CompileWith(true, text, oldEnv);
        EXPECT_EQ(now.shape, "none");
        EXPECT_EQ(now.messages, before.messages) << text.substr(0, 20);
    }
}

TEST(FlatChains, EvaluateInTheGeometricAlgebra) {
    TestSupport::GaSession session;
    EXPECT_EQ(session.Value("1" + Repeat(" + 1", 19999)), "20000.00");
    // e1 squares to 1, so 2000 of the 2001 factors pair off and one e1 is left; an even count
    // would give a number instead.
    EXPECT_EQ(session.Value("e1" + Repeat("*e1", 2000)), "e1");   // 2001 factors e1
    EXPECT_EQ(session.Value("2" + Repeat("^1", 10000)), "2.00");  // the outer product of scalars
    // Each repetition adds e2 and takes it away again, so after 8000 operators no trace of an e2
    // term may remain.
    EXPECT_EQ(session.Value("e1" + Repeat(" + e2 - e2", 4000)), "e1");
    EXPECT_EQ(session.Value("(e1 + e2)" + Repeat(".(e1 + e2)", 3)), "4.00");  // 2, then 2 e1 + 2 e2, then 4
}

// A chain evaluates its operands left to right, as before: assignments inside it see the ones before.
TEST(FlatChains, OperandsEvaluateInTextOrder) {
    TestEnvironment env;
    Calculator calculator(&env, false);
    // In text order v becomes 1, then 2 (times 10 is 20), then 6, and the last operand reads that
    // 6. The sum is 1 + 20 + 6 - 6 = 21. Nothing is stored in v beforehand, so another order would
    // change the value or fail the lookup.
    std::unique_ptr<Evaluator> tree(calculator.Compile("(v = 1) + (v = v + 1)*10 + (v = v*3) - v"));
    ASSERT_NE(tree, nullptr);
    std::unique_ptr<Number> result(CreateResultNumberFor(tree.get(), env));
    ASSERT_TRUE(tree->EvaluateResult(*result, env));
    EXPECT_EQ(static_cast<TestNumber*>(result.get())->value, 1 + 20 + 6 - 6);
}

}  // namespace
