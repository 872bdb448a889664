// Unit tests of the parser through the calculator facade: the grammar as a table of texts with their
// tree shapes or messages, the environment's hooks, and texts built to exhaust it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "calculator/parser.h"
#include "support/test_number.h"
#include "support/tree_dump.h"

using namespace Vantor;
using TestSupport::Dump;
using TestSupport::TestEnvironment;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

class ParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.symbols = {{"x", 10}, {"a", 2}, {"b", 3}};
        env.constants = {{"pi", 3.5}};
    }
    // The tree's shape, or "none" when the text does not compile.
    std::string Shape(const char* text) {
        Calculator calculator(&env, false);
        Evaluator* tree = calculator.Compile(text);
        std::string shape = tree ? Dump(tree, env) : "none";
        delete tree;
        return shape;
    }
    // The value of a compiled text evaluated by the result protocol.
    double Value(const std::string& text) {
        Calculator calculator(&env, false);
        Evaluator* tree = calculator.Compile(text.c_str());
        EXPECT_NE(tree, nullptr) << text;
        if (!tree)
            return std::nan("");
        Number* result = CreateResultNumberFor(tree, env);
        double value = std::nan("");
        if (tree->EvaluateResult(*result, env) && result->IsTypeOf("FloatingPointNumber")) {
            value = static_cast<TestNumber*>(result)->value;
        }
        delete result;
        delete tree;
        return value;
    }

    TestEnvironment env;
};

struct GrammarCase {
    const char* text;
    const char* shape;  // "none" for a text that does not compile
    Strings messages;   // the whole error list, innermost first
};

const GrammarCase grammar[] = {
    // Precedence and associativity.
    {"a - b - c", "(- (- a b) c)", {}},
    {"a ^ b ^ c", "(^ a (^ b c))", {}},
    {"x = y = 3", "(= x (= y 3))", {}},
    {"a + b . c ^ d * e", "(+ a (. b (^ c (* d e))))", {}},
    {"a * b ^ c . d + e", "(+ (. (^ (* a b) c) d) e)", {}},
    {"a:i + 1", "(+ (: a i) 1)", {}},
    {"a:b:c", "(: (: a b) c)", {}},
    {"a * b / c", "(/ (* a b) c)", {}},
    {"a / b * c", "(* (/ a b) c)", {}},
    {"x < y == z", "(== (< x y) z)", {}},
    {"a <= b >= c > d", "(> (>= (<= a b) c) d)", {}},
    {"a | b & c", "(| a (& b c))", {}},
    {"a & b | c", "(| (& a b) c)", {}},
    {"a = b | c < d + e", "(= a (| b (< c (+ d e))))", {}},
    {"(a + b) * c", "(* (+ a b) c)", {}},
    {"((x))", "x", {}},
    {"((((((x + 1))))))", "(+ x 1)", {}},
    {"(a + b) * (c)", "(* (+ a b) c)", {}},
    // Unary operators.
    {"-x~", "(inv (neg x))", {}},
    {"#s~", "(inv (# s))", {}},
    {"x~~", "(inv (inv x))", {}},
    {"-(-x)", "(neg (neg x))", {}},
    {"a - -b", "(- a (neg b))", {}},
    {"-a - b", "(- (neg a) b)", {}},
    {"(a)-b", "(- a b)", {}},
    {"#\"1 + 2\"", "(# \"1 + 2\")", {}},
    {"-(x)", "(neg x)", {}},
    {"- -x",
     "none",
     {"Could not find the evaluating token.", "Failed to create operand for unary operator \"-\"."}},
    {"#-x",
     "none",
     {"Could not find the evaluating token.", "Failed to create operand for unary operator \"-\"."}},
    // Symbolic numbers are operands like numbers on both sides of "-".
    {"$x - 1", "(- $x 1)", {}},
    {"$a - $b", "(- $a $b)", {}},
    {"2*-$x", "(* 2 (neg $x))", {}},
    {"-$x", "(neg $x)", {}},
    {"$x + -1", "(+ $x (neg 1))", {}},
    {"-1 + $x", "(+ (neg 1) $x)", {}},
    // A "-" after a string is never binary, and a prefix "-" that does not begin its list has no operand.
    {"\"s\" - 1",
     "none",
     {"Could not find the evaluating token.", "Failed to create operand for unary operator \"-\"."}},
    // Tokens after a postfix operator are reported, not dropped.
    {"x~ y", "none", {"Unexpected token \"y\" after postfix operator \"~\"."}},
    {"x~ (y)", "none", {"Unexpected token \"(\" after postfix operator \"~\"."}},
    {"~x", "none", {"Unexpected token \"x\" after postfix operator \"~\"."}},
    {"x~ - y", "none", {"Unexpected token \"-\" after postfix operator \"~\"."}},
    // Functions.
    {"sum()", "sum()", {}},
    {"sum(a,)", "sum(a)", {}},
    {"sum(a, b, c)", "sum(a, b, c)", {}},
    {"sum((a),(b))", "sum(a, b)", {}},
    {"sum((a))", "sum(a)", {}},
    {"sum((a, b))", "sum(a, b)", {}},
    {"sum (x)", "sum(x)", {}},
    {"sum(x) + 1", "(+ sum(x) 1)", {}},
    {"sum(sum(1), -2)", "sum(sum(1), (neg 2))", {}},
    {"sum(a,,b)", "none", {"Could not find the evaluating token."}},
    {"sum(,a)", "none", {"Could not find the evaluating token."}},
    {"sum(a, b +)",
     "none",
     {"Could not find the evaluating token.", "Failed to create right operand for binary operator \"+\"."}},
    {"e1(2)", "none", {"Failed to create function \"e1\" from the environment."}},
    {"sum(a, (b)", "none", {"Unbalanced parenthesis encountered!", "Could not find the evaluating token."}},
    // Leaves.
    {"pi", "3.5", {}},
    {"pi2", "pi2", {}},
    {"\"text\"", "\"text\"", {}},
    {"2.5", "2.5", {}},
    {"$x", "$x", {}},
    {"2x", "none", {"Failed to create number from \"2x\"."}},
    {"$unknown", "none", {"Failed to create number from \"$unknown\"."}},
    {"1.2.3 + 1",
     "none",
     {"Failed to create number from \"1.2.3\".", "Failed to create left operand for operator \"+\"."}},
    // Operands side by side, unbalanced and missing parts.
    {"(a)(b)", "none", {"Could not find the evaluating token."}},
    {"3 4", "none", {"Could not find the evaluating token."}},
    {"", "none", {"Could not find the evaluating token."}},
    {"/* nothing */", "none", {"Could not find the evaluating token."}},
    {"(a", "none", {"Unbalanced parenthesis encountered!", "Could not find the evaluating token."}},
    {"a + (b", "none", {"Unbalanced parenthesis encountered!", "Could not find the evaluating token."}},
    {"a)", "none", {"Could not find the evaluating token."}},
    {"a + b)",
     "none",
     {"Could not find the evaluating token.", "Failed to create right operand for binary operator \"+\"."}},
    {"x:",
     "none",
     {"Could not find the evaluating token.", "Failed to create right operand for binary operator \":\"."}},
    {":x",
     "none",
     {"Could not find the evaluating token.", "Failed to create left operand for operator \":\"."}},
    {"x - ",
     "none",
     {"Could not find the evaluating token.", "Failed to create right operand for binary operator \"-\"."}},
    {"x + )", "none", {"Failed to create right operand for binary operator \"+\"."}},
    {"(a + (b * ))",
     "none",
     {"Could not find the evaluating token.", "Failed to create right operand for binary operator \"*\".",
      "Failed to create right operand for binary operator \"+\"."}},
    {"(a + ) * (b", "none", {"Unbalanced parenthesis encountered!", "Could not find the evaluating token."}},
    // A lone operator, parenthesis or comma gives none without a message of its own.
    {"+", "none", {}},
    {"(", "none", {}},
    {"((,))", "none", {}},
    {"()", "none", {"Could not find the evaluating token."}},
};

TEST_F(ParserTest, Grammar) {
    for (const GrammarCase& c : grammar) {
        TestEnvironment caseEnv;
        caseEnv.symbols = env.symbols;
        caseEnv.constants = env.constants;
        Calculator calculator(&caseEnv, false);
        Evaluator* tree = calculator.Compile(c.text);
        EXPECT_EQ(tree ? Dump(tree, caseEnv) : "none", c.shape) << c.text;
        EXPECT_EQ(caseEnv.Errors(), c.messages) << c.text;
        delete tree;
    }
}

TEST_F(ParserTest, TheEnvironmentsOperatorsComeFirst) {
    env.operatorHooks = false;
    EXPECT_EQ(Shape("a ^ b"), "none");
    EXPECT_EQ(Shape("a . b"), "none");
    EXPECT_EQ(Shape("a + b"), "(+ a b)");
    EXPECT_EQ(env.Errors(),
              (Strings{"Cannot create binary operator \"^\".", "Cannot create binary operator \".\"."}));

    // A node of the environment that is no operation node takes no operands: it is refused and
    // deleted with them.
    env.constantNodeHooks = true;
    EXPECT_EQ(Shape("a ^ b"), "none");
    EXPECT_EQ(Shape("(a + b)~"), "none");
    EXPECT_EQ(Shape("a ^ (b ^ c)"), "none");
    EXPECT_EQ(env.Errors(),
              (Strings{"Cannot create binary operator \"^\".", "Cannot create binary operator \".\".",
                       "Cannot create binary operator \"^\".", "Cannot create unary operator \"~\".",
                       "Cannot create binary operator \"^\".",
                       "Failed to create right operand for binary operator \"^\"."}));
    env.constantNodeHooks = false;

    // A factory that takes the operand itself clears attachOperands.
    env.reverseHook = true;
    EXPECT_EQ(Shape("x~"), "rev(x)");
    EXPECT_EQ(Shape("(1 + 2)~ + 1"), "(+ rev((+ 1 2)) 1)");
    EXPECT_EQ(Value("(1 + 2)~"), -3);
    EXPECT_EQ(Shape("-x"), "(neg x)");  // other operators still come from the table
}

TEST_F(ParserTest, CompiledTreesEvaluate) {
    EXPECT_EQ(Value("1 + 2 * 3"), 7);
    EXPECT_EQ(Value("(1 + 2) * 3"), 9);
    EXPECT_EQ(Value("10 - 4 - 3"), 3);
    EXPECT_EQ(Value("2 / 4~"), 8);
    EXPECT_EQ(Value("$x - 1"), 9);
    EXPECT_EQ(Value("2*-$x"), -20);
    EXPECT_EQ(Value("x = y = 3"), 3);
    EXPECT_EQ(env.Variable("x"), 3);
    EXPECT_EQ(env.Variable("y"), 3);
    EXPECT_EQ(Value("i = 2"), 2);
    EXPECT_EQ(Value("a:i = 5"), 5);
    EXPECT_EQ(env.Variable("a2"), 5);
    EXPECT_EQ(Value("a:i + 1"), 6);
    EXPECT_EQ(Value("a:\"x\":\"y\" = 4"), 4);
    EXPECT_EQ(env.Variable("axy"), 4);
    EXPECT_EQ(Value("1 < 2 & 2 <= 2 | 0"), 1);
    EXPECT_EQ(Value("sum(1, 2, pi)"), 6.5);
    EXPECT_TRUE(env.Errors().empty());
}

TEST_F(ParserTest, EveryTokenIsDeletedWhateverTheOutcome) {
    // The sanitizer build fails on leaks; here the list handed to the parser must also end up empty.
    const char* texts[] = {"a + b", "(a", "x~ y", "sum(a,,b)", "e1(2)", "- -x", "+", "((,))", "3 4"};
    for (const char* text : texts) {
        Utilities::List tokens;
        ASSERT_TRUE(Tokenizer().Tokenize(text, tokens, env));
        Evaluator* tree = Parser().Parse(tokens, env);
        EXPECT_EQ(tokens.count, 0) << text;
        EXPECT_EQ(tokens.head, nullptr) << text;
        delete tree;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(ParserTest, DeepNestingParsesOrFailsWithAMessage) {
    // Enclosing parentheses are stripped without recursion, however many there are.
    EXPECT_EQ(Shape((Repeat("(", 100000) + "x" + Repeat(")", 100000)).c_str()), "x");
    EXPECT_EQ(Value(Repeat("(", 5000) + "1 + 2" + Repeat(")", 5000)), 3);

    // Chains parse and evaluate whatever their length (more in calculator_chain_test.cpp).
    EXPECT_EQ(Value("1" + Repeat(" + 1", 900)), 901);
    EXPECT_EQ(Value("1" + Repeat(" + 1", 1100)), 1101);
    EXPECT_EQ(Value(Repeat("-(", 400) + "1" + Repeat(")", 400)), 1);
    EXPECT_EQ(Value("sum(" + Repeat("1, ", 20000) + "1)"), 20001);  // arguments do not nest

    // Beyond it, every kind of nesting fails with the depth message first.
    const std::string deep[] = {
        Repeat("-(", 1100) + "1" + Repeat(")", 1100),
        "x" + Repeat("~", 1100),
        Repeat("a = ", 1100) + "1",
        Repeat("sum(", 1100) + "1" + Repeat(")", 1100),
        Repeat("(1 + ", 1100) + "1" + Repeat(")", 1100),
    };
    for (const std::string& text : deep) {
        TestEnvironment deepEnv;
        Calculator calculator(&deepEnv, false);
        Evaluator* tree = calculator.Compile(text.c_str());
        EXPECT_EQ(tree, nullptr) << text.substr(0, 20);
        ASSERT_GT(deepEnv.ErrorCount(), 0) << text.substr(0, 20);
        EXPECT_STREQ(deepEnv.ErrorMessage(0), "The expression is nested more than 1000 levels deep.");
        delete tree;
    }
}

TEST_F(ParserTest, QuotedTextsAreCutToTheMessageBuffer) {
    std::string name(3000, 'f');
    std::string text = name + "(1)";
    EXPECT_EQ(Shape(text.c_str()), "none");
    ASSERT_EQ(env.ErrorCount(), 1);
    std::string message = env.ErrorMessage(0);
    EXPECT_EQ(message.size(), 1023u);
    EXPECT_EQ(message, ("Failed to create function \"" + name).substr(0, 1023));
}

// Law on seeded random texts: compiling never crashes or leaks, and is deterministic: the same text
// gives the same tree shape and the same messages every time.
TEST_F(ParserTest, RandomTextsCompileDeterministically) {
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const char* pieces[] = {"a", "b", "1",   "2.5", "$x", "\"s\"", "(", ")",  ",",  "+",  "-",
                            "*", "/", "^",   ".",   "~",  "#",     "=", "<",  "<=", "==", "&",
                            "|", ":", "sum", "e1",  "pi", " ",     "!", "/*", "*/", "\""};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int length = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < length; ++i) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        std::string shapes[2];
        Strings messages[2];
        for (int pass = 0; pass < 2; ++pass) {
            TestEnvironment e;
            e.symbols = {{"x", 1}};
            e.constants = {{"pi", 3}};
            Calculator calculator(&e, false);
            Evaluator* tree = calculator.Compile(text.c_str());
            shapes[pass] = tree ? Dump(tree, e) : "none";
            messages[pass] = e.Errors();
            if (tree) {
                Number* result = CreateResultNumberFor(tree, e);
                tree->EvaluateResult(*result, e);
                delete result;
            }
            delete tree;
        }
        ASSERT_EQ(shapes[0], shapes[1]) << text;
        ASSERT_EQ(messages[0], messages[1]) << text;
    }
}

}  // namespace
