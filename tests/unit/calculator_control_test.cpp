// Unit tests of the functions every environment offers: do, if, while, until (which arguments run and
// how often), deriv and antideriv (argument checks and routing), env_info, dump_vars and del_vars.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "support/test_number.h"

using namespace Vantor;
using TestSupport::TestEnvironment;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

// The loop tests compare the whole message, so the 10000 in this text has to agree with the run
// counts they expect.
const char* const kBailingOut =
    "Bailing out of potentially infinite loop.  The maximum number of allowed iterations is 10000.";

// A test number whose calculus is visible: the derivative is ten times the value, the antiderivative
// the value plus 1000, and the variable's name is recorded.
class CalculusNumber : public TestNumber {
  public:
    // A copy has to be a CalculusNumber as well, or the two overrides below would no longer apply
    // to it. The caller owns the copy.
    Number* Copy(Environment&) const override { return new CalculusNumber(*this); }
    bool AssignDerivative(const Number& source, const char* name, Environment& env) override {
        return Record(source, name, env, false);
    }
    bool AssignAntiDerivative(const Number& source, const char* name, Environment& env) override {
        return Record(source, name, env, true);
    }
    // Defined only after CalculusEnvironment, because its body needs the members of that class.
    bool Record(const Number& source, const char* name, Environment& env, bool anti);
};

// CreateNumber decides which number type the evaluators work with, so this override is what brings
// Record into play. With refuseCalculus set, Record fails as a number type without calculus would.
class CalculusEnvironment : public TestEnvironment {
  public:
    Number* CreateNumber() override { return new CalculusNumber; }
    std::vector<std::string> namesSeen;
    bool refuseCalculus = false;
};

// Does the work of both overrides: a source of 3 gives 30 as derivative and 1003 as
// antiderivative. The cast requires that numbers of this type are used with a CalculusEnvironment
// only. The name is noted before the checks, so a refused call shows up in namesSeen too.
bool CalculusNumber::Record(const Number& source, const char* name, Environment& env, bool anti) {
    auto& calculusEnv = static_cast<CalculusEnvironment&>(env);
    calculusEnv.namesSeen.push_back(name);
    // The type check has to come before the cast to TestNumber below. Failing here adds no
    // message; reporting is left to the function that asked for the derivative.
    if (!source.IsTypeOf("FloatingPointNumber") || calculusEnv.refuseCalculus)
        return false;
    // The value is read before the assignment, so source and target may be the same number.
    double v = static_cast<const TestNumber&>(source).value;
    return AssignDouble(anti ? v + 1000 : 10 * v, env);
}

// One environment serves all Run calls of a test, so variables, error messages and evaluation
// counts add up from call to call. Tests that compare the complete error list depend on this.
template <typename Env>
class FunctionFixture : public ::testing::Test {
  protected:
    // Compiles and evaluates a text by the result protocol into a fresh number; NaN on failure.
    double Run(const std::string& text, bool expectSuccess = true) {
        // The environment is a member of the fixture and is still read after this calculator is
        // gone, so the calculator must not take ownership of it.
        Calculator calculator(&env, false);
        Evaluator* tree = calculator.Compile(text.c_str());
        EXPECT_NE(tree, nullptr) << text;
        // EXPECT_NE reports but goes on, and ASSERT_NE cannot be used in a function that returns a
        // value, hence the separate check before the tree is used.
        if (!tree)
            return std::nan("");
        Number* result = CreateResultNumberFor(tree, env);
        bool ok = tree->EvaluateResult(*result, env);
        // The cast presumes the environment's own number type, so Run is not meant for texts whose
        // result is a string. NaN equals nothing, so after a failed evaluation a comparison with
        // an expected value fails as well.
        double value = ok ? static_cast<TestNumber*>(result)->value : std::nan("");
        delete result;
        delete tree;
        EXPECT_EQ(ok, expectSuccess) << text;
        return value;
    }
    int Evaluations(const char* function) { return env.evaluations[function]; }

    Env env;
};

using ControlTest = FunctionFixture<TestEnvironment>;
using CalculusTest = FunctionFixture<CalculusEnvironment>;

// The arguments run from left to right and share the environment, so x + y already sees 1 and 2
// and gives 3.
TEST_F(ControlTest, DoGivesTheLastValueAndKeepsTheAssignments) {
    EXPECT_EQ(Run("do()"), 0);  // a fresh result is zero and stays so
    EXPECT_EQ(Run("do(x = 1, y = 2, x + y)"), 3);
    EXPECT_EQ(env.Variable("x"), 1);
    EXPECT_EQ(env.Variable("y"), 2);
    EXPECT_EQ(Run("do(7)"), 7);
    EXPECT_TRUE(env.Errors().empty());
}

// The third argument would set x to 5; that x is still 1 shows that it never ran.
TEST_F(ControlTest, DoStopsAtTheFirstFailingArgument) {
    Run("do(x = 1, fail(), x = 5)", false);
    EXPECT_EQ(env.Variable("x"), 1);
    EXPECT_EQ(env.Errors(), Strings{"fail() was evaluated."});
}

// Run would hide the difference, as its fresh result is zero anyway. Starting from 42 tells a
// result left alone from one set to zero.
TEST_F(ControlTest, DoWithoutArgumentsLeavesTheResultAsItWas) {
    Calculator calculator(&env, false);
    Evaluator* tree = calculator.Compile("do()");
    ASSERT_NE(tree, nullptr);
    TestNumber result(42);
    EXPECT_TRUE(tree->EvaluateResult(result, env));
    EXPECT_EQ(result.value, 42);
    delete tree;
}

// Each position that must not run holds fail(), which would leave a trace both in the evaluation
// count and in the error list.
TEST_F(ControlTest, IfEvaluatesOnlyTheChosenBranch) {
    // Without branches the value is the truth of the condition, so 2 gives 1. A false condition
    // without a third argument gives 0, and arguments after the third are ignored.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"if(2)", 1},
        {"if(0)", 0},
        {"if(0, fail())", 0},
        {"if(1, 5, fail())", 5},
        {"if(0, fail(), 7)", 7},
        {"if(1, 2, 3, fail())", 2},
        {"if(0, 2, 3, fail())", 3},
        {"if(1 - 1, fail(), sum(4))", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.value) << c.text;
    EXPECT_EQ(Evaluations("fail"), 0);
    EXPECT_TRUE(env.Errors().empty());
}

// The messages pile up in one environment, so the counts below are running totals: one after if(),
// two after the failing condition, three after the failing branch.
TEST_F(ControlTest, IfFailures) {
    Run("if()", false);
    EXPECT_EQ(env.Errors(),
              Strings{"The first argument to the if-function needs to be the conditional expression."});
    Run("if(fail(), 1, 2)", false);
    EXPECT_EQ(env.Errors().back(), "fail() was evaluated.");
    EXPECT_EQ(env.ErrorCount(), 2);
    // A branch's failure is the function's failure, with the branch's messages only.
    Run("if(1, fail())", false);
    EXPECT_EQ(env.ErrorCount(), 3);
    // Now evaluating the condition succeeds but its zero test fails. The function fails without
    // adding a message, so the total stays at three.
    env.isZeroFails = true;
    Run("if(1, 2, 3)", false);
    EXPECT_EQ(env.ErrorCount(), 3);
}

// A loop whose body never runs gives 0. In the last loop x goes from 8 to 7 and then 6, so the
// body yields 107 and then 106, and the condition ends it there.
TEST_F(ControlTest, LoopsRunTheirBodyWhileTheConditionAsks) {
    EXPECT_EQ(Run("while(0, fail())"), 0);
    EXPECT_EQ(Run("until(1, fail())"), 0);
    EXPECT_EQ(Evaluations("fail"), 0);
    env.Store("x", 0);
    EXPECT_EQ(Run("while(x < 5, x = x + 1)"), 5);
    EXPECT_EQ(env.Variable("x"), 5);
    // The variable still holds 5 from the loop before, so three runs of the body lead to 8.
    EXPECT_EQ(Run("until(x == 8, x = x + 1)"), 8);
    EXPECT_EQ(env.Variable("x"), 8);
    // The body's value of the last run is the loop's value, not the condition's.
    EXPECT_EQ(Run("while(x > 6, do(x = x - 1, 100 + x))"), 106);
    EXPECT_TRUE(env.Errors().empty());
}

TEST_F(ControlTest, ALoopThatNeverEndsBailsOutAfterTenThousandRuns) {
    env.Store("x", 0);
    // sum serves as the condition because its evaluations are counted. After 10000 runs of the
    // body the condition is asked once more, still says yes, and only then does the loop give up.
    Run("while(sum(1), x = x + 1)", false);
    EXPECT_EQ(env.Variable("x"), 10000);
    EXPECT_EQ(Evaluations("sum"), 10001);  // the condition runs once more than the body
    EXPECT_EQ(env.Errors(), Strings{kBailingOut});

    env.Store("y", 0);
    Run("until(sum(0), y = y + 1)", false);
    EXPECT_EQ(env.Variable("y"), 10000);
    // The error list was not emptied in between, so the message of the first loop is still in
    // front.
    EXPECT_EQ(env.Errors(), (Strings{kBailingOut, kBailingOut}));
}

// The body runs 10000 times and the next check finds x < 10000 false. The limit must therefore
// strike only when the condition asks for one run more, not as soon as the count is reached.
TEST_F(ControlTest, ALoopOfExactlyTheLimitSucceeds) {
    env.Store("x", 0);
    EXPECT_EQ(Run("while(x < 10000, x = x + 1)"), 10000);
    EXPECT_TRUE(env.Errors().empty());
}

TEST_F(ControlTest, LoopFailures) {
    // Where an argument fails, its own message comes first and the loop's message follows. For
    // until, a condition of 0 means going on, so that case does reach its body.
    struct Case {
        const char* text;
        Strings errors;
    } cases[] = {
        {"while()", {"The loop function requires a conditional statement as the first argument."}},
        {"until()", {"The loop function requires a conditional statement as the first argument."}},
        {"while(1)", {"The loop function requires a loop statement as the second argument."}},
        {"while(fail(), 1)",
         {"fail() was evaluated.", "Failed to evaluate result of loop conditional statement."}},
        {"until(0, fail())", {"fail() was evaluated.", "Failed to evaluate result of loop statement."}},
    };
    for (const Case& c : cases) {
        // A new environment for each case lets the complete error list be compared.
        TestEnvironment fresh;
        Calculator calculator(&fresh, false);
        Evaluator* tree = calculator.Compile(c.text);
        ASSERT_NE(tree, nullptr) << c.text;
        // Starting from 5 makes it visible that a failing loop has still set the result to zero.
        TestNumber result(5);
        EXPECT_FALSE(tree->EvaluateResult(result, fresh)) << c.text;
        EXPECT_EQ(result.value, 0) << c.text;  // the result is set to zero before anything else
        EXPECT_EQ(fresh.Errors(), c.errors) << c.text;
        delete tree;
    }
}

// For x = 1 and 2 the if has a false condition and no else branch, which succeeds with 0. At x = 3
// it runs fail(), but the assignment made earlier in that same run stays.
TEST_F(ControlTest, AFailingIterationKeepsWhatEarlierIterationsAssigned) {
    env.Store("x", 0);
    Run("while(x < 5, do(x = x + 1, if(x == 3, fail())))", false);
    EXPECT_EQ(env.Variable("x"), 3);
    EXPECT_EQ(env.Errors(),
              (Strings{"fail() was evaluated.", "Failed to evaluate result of loop statement."}));
}

// The expression 1 itself evaluates well; only the test for zero fails. The empty error list also
// shows that the loop did not run on to its limit, which would have left a message.
TEST_F(ControlTest, AConditionWhoseZeroTestFailsEndsTheLoopWithoutAMessage) {
    env.isZeroFails = true;
    Run("while(1, 2)", false);
    EXPECT_TRUE(env.Errors().empty());
}

TEST_F(CalculusTest, DerivAndAntiderivReachTheNumberWithTheLiteralsText) {
    EXPECT_EQ(Run("deriv(3, \"t\")"), 30);
    EXPECT_EQ(Run("antideriv(sum(1, 2), \"x + 1\")"), 1003);  // the name is never evaluated
    EXPECT_EQ(env.namesSeen, (Strings{"t", "x + 1"}));
    EXPECT_TRUE(env.Errors().empty());
}

// The number of arguments is checked before anything is evaluated: neither the unknown x in
// deriv(x) nor the surplus fail() leaves a message of its own. A sum of two literals is not
// accepted as a name.
TEST_F(CalculusTest, ArgumentChecks) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"deriv(x)", "The \"deriv\" function requires 2 arguments, not 1."},
        {"deriv()", "The \"deriv\" function requires 2 arguments, not 0."},
        {"antideriv(1, \"x\", fail())", "The \"antideriv\" function requires 2 arguments, not 3."},
        {"deriv(1, x)", "The \"deriv\" function requires the 2nd argument be a variable name."},
        {"antideriv(1, \"x\" + \"y\")",
         "The \"antideriv\" function requires the 2nd argument be a variable name."},
        {"deriv(1, (\"x\"))", nullptr},  // parentheses around a literal leave the literal itself
    };
    for (const Case& c : cases) {
        // Messages are appended, so the count before the call is the index of the message the call
        // adds.
        int before = env.ErrorCount();
        Run(c.text, c.error == nullptr);
        if (c.error) {
            // This has to be an ASSERT: without a new message ErrorMessage would return null, and
            // the comparison below would read from it.
            ASSERT_EQ(env.ErrorCount(), before + 1) << c.text;
            EXPECT_EQ(env.ErrorMessage(before), std::string(c.error)) << c.text;
        }
    }
    EXPECT_EQ(Evaluations("fail"), 0);
    EXPECT_EQ(env.namesSeen, Strings{"x"});  // only the last call reached the number
}

// A failing expression brings only its own message. If the number type refuses instead, it stays
// silent and the function supplies the text, which makes two messages in all.
TEST_F(CalculusTest, FailuresOfTheExpressionAndOfTheNumberType) {
    Run("deriv(fail(), \"x\")", false);
    EXPECT_EQ(env.Errors(), Strings{"fail() was evaluated."});
    env.refuseCalculus = true;
    Run("antideriv(2, \"x\")", false);
    EXPECT_EQ(
        env.Errors().back(),
        "The number type of the calculator environment failed to perform the anti/derivative function.");
    EXPECT_EQ(env.ErrorCount(), 2);
}

// TestNumber does not get the overrides of CalculusNumber here, so the interface's defaults
// answer. They fail silently, and the single message comes from the function.
TEST(CalculusDefaults, ANumberTypeWithoutCalculusFailsWithTheMessage) {
    TestEnvironment env;
    Calculator calculator(&env, false);
    Evaluator* tree = calculator.Compile("deriv(1, \"x\")");
    ASSERT_NE(tree, nullptr);
    TestNumber result;
    EXPECT_FALSE(tree->EvaluateResult(result, env));
    EXPECT_EQ(
        env.Errors(),
        Strings{
            "The number type of the calculator environment failed to perform the anti/derivative function."});
    delete tree;
}

class InformationTest : public ControlTest {
  protected:
    // Output is appended at the terminator, so the buffer has to begin with one. The rest is
    // filled with 'z' so that a missing terminator after the output would show up in Text(). The
    // buffer must not be resized while it is attached.
    void Attach() {
        buffer.assign(4096, 'z');
        buffer[0] = '\0';
        env.outputBuffer = &buffer[0];
        env.outputBufferSize = static_cast<unsigned>(buffer.size());
    }
    std::string Text() const { return std::string(buffer.c_str()); }
    // The buffer belongs to this derived fixture and is destroyed before the environment in the
    // base, which would otherwise be left with a dangling pointer.
    void TearDown() override {
        env.outputBuffer = nullptr;
        env.outputBufferSize = 0;
    }
    std::string buffer;
};

TEST_F(InformationTest, DelVarsThenDumpVars) {
    Attach();
    env.Store("x", 1);
    env.Store("y", 2);
    EXPECT_EQ(Run("del_vars()"), 0);
    EXPECT_EQ(env.variables.count, 0);
    EXPECT_EQ(Run("dump_vars()"), 0);
    EXPECT_EQ(Text(), "\nThere are currently no variables stored.\n\n");
    Run("x", false);  // gone
    EXPECT_EQ(env.Errors().front(), "Failed to find variable \"x\" in the environment.");
}

TEST_F(InformationTest, DumpVarsListsAndLeavesTheResult) {
    Attach();
    Calculator calculator(&env, false);
    Evaluator* tree = calculator.Compile("do(a = 4, dump_vars())");
    ASSERT_NE(tree, nullptr);
    TestNumber result;
    EXPECT_TRUE(tree->EvaluateResult(result, env));
    EXPECT_EQ(result.value, 0);  // the last argument's number was left as the environment made it
    EXPECT_EQ(Text(), "There is 1 variable:\n\na = 4\n\n");
    delete tree;

    // The second part starts from 9, so that a result left alone differs from one set to zero. The
    // surplus argument is neither evaluated nor refused.
    tree = calculator.Compile("dump_vars(fail())");
    ASSERT_NE(tree, nullptr);
    result.AssignDouble(9, env);
    EXPECT_TRUE(tree->EvaluateResult(result, env));
    EXPECT_EQ(result.value, 9);
    EXPECT_EQ(Evaluations("fail"), 0);
    delete tree;
}

TEST_F(InformationTest, EnvInfoWritesTheEnvironmentsTextWithAZeroValue) {
    Attach();
    EXPECT_EQ(Run("env_info(fail())"), 0);
    EXPECT_EQ(Text(),
              "Functions available in every environment:\n\n"
              "\tenv_info() -- Show environment information.\n"
              "\tdump_vars() -- Display all currently stored variables.\n"
              "\n");
    EXPECT_EQ(Evaluations("fail"), 0);
}

// Attach is not called, so there is nowhere to write. Both functions treat that as success and
// leave the fresh zero in the result.
TEST_F(InformationTest, WithoutAnOutputBufferTheyStillSucceed) {
    EXPECT_EQ(Run("if(1, env_info(), 5)"), 0);
    EXPECT_EQ(Run("dump_vars()"), 0);
    EXPECT_TRUE(env.Errors().empty());
}

TEST(BuiltinFunctionNames, ExactNamesAndClassNames) {
    TestEnvironment env;
    struct Case {
        const char* name;
        const char* className;
    } cases[] = {
        {"env_info", "FunctionEvaluator"},
        {"dump_vars", "FunctionEvaluator"},
        {"del_vars", "FunctionEvaluator"},
        {"do", "DoFunctionEvaluator"},
        {"if", "IfFunctionEvaluator"},
        {"while", "LoopFunctionEvaluator"},
        {"until", "LoopFunctionEvaluator"},
        {"deriv", "CalculusFunctionEvaluator"},
        {"antideriv", "CalculusFunctionEvaluator"},
    };
    // CreateFunction hands over a new object without arguments, and the caller has to delete it.
    for (const Case& c : cases) {
        FunctionEvaluator* f = env.CreateFunction(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_STREQ(f->ClassName(), c.className);
        EXPECT_TRUE(f->IsTypeOf("FunctionEvaluator"));
        EXPECT_EQ(f->arguments.count, 0);
        delete f;
    }
    // Names match only as a whole and in the same case, and an unknown name gives null without an
    // object to delete.
    for (const char* other : {"If", "WHILE", "do_", "deriv2", "", "reverse", "sqrt"})
        EXPECT_EQ(env.CreateFunction(other), nullptr) << other;
}

}  // namespace
