// Unit tests of the named functions of the geometric-algebra environment: reverse, bar, scalar_part,
// grade_part, inverse, the scalar math functions, their exact messages, and the fallback to the
// calculator's own functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_functions.h"
#include "support/ga_session.h"
#include "support/test_number.h"

using namespace Vantor;
using TestSupport::GaOutcome;
using TestSupport::GaSession;
using Strings = std::vector<std::string>;

namespace {

// Runs expressions as text through a GaSession and compares either the printed value or the
// complete list of error messages, by way of the fixture's ExpectValues and ExpectFailures. The
// test framework builds a new fixture, and with it a new session, for each test. The rows inside
// one test share that session and run in order, so a variable set by one row is visible to the
// next. Some later tests go below this level: they read the environment's output buffer, create
// function nodes by name, or evaluate a compiled tree into a number of another kind.
struct ValueCase {
    const char* text;
    const char* value;
};

// Messages are listed in the order they are reported, so an error inside an argument precedes the
// one of the operation that used it.
struct ErrorCase {
    const char* text;
    Strings errors;  // empty: fails without a message
};

class MultivectorFunctionTest : public ::testing::Test {
  protected:
    void ExpectValues(const std::vector<ValueCase>& cases) {
        for (const ValueCase& c : cases) EXPECT_EQ(session.Value(c.text), c.value) << c.text;
    }
    // The whole list is compared, so an additional, missing or reordered message fails the row as
    // surely as a wrong one.
    void ExpectFailures(const std::vector<ErrorCase>& cases) {
        for (const ErrorCase& c : cases) {
            GaOutcome outcome = session.Run(c.text);
            EXPECT_FALSE(outcome.ok) << c.text;
            EXPECT_EQ(outcome.errors, c.errors) << c.text;
        }
    }
    GaSession session;
};

// Reversing the factors of a blade of grade k takes k(k-1)/2 swaps: none for grades 0 and 1, one
// for grade 2 and three for grade 3, hence the minus signs on the last two. The final row checks
// the function against the postfix ~ operator.
TEST_F(MultivectorFunctionTest, Reverse) {
    ExpectValues({
        {"reverse(e1^e2)", "-e1^e2"},
        {"reverse(1 + e1)", "1.00 + e1"},
        {"reverse(e1^e2^e3)", "-e1^e2^e3"},
        {"reverse(e1^e2, fail)", "-e1^e2"},  // further arguments are never evaluated
        {"reverse(E3) - (e1^e2)~", "0"},
    });
    ExpectFailures({{"reverse()", {"The reverse function expects an argument."}}});
}

// Bar swaps e1 with e1b without a sign, but takes no to nob and nob to -no. For e2^e1 the sign
// comes from sorting instead: e2b^e1b becomes -e1b^e2b.
TEST_F(MultivectorFunctionTest, Bar) {
    ExpectValues({
        {"bar(e1)", "e1b"},
        {"bar(e1b)", "e1"},
        {"bar(2)", "2.00"},
        {"bar(e2^e1)", "-e1b^e2b"},
        {"bar(no)", "nob"},
        {"bar(bar(no))", "-no"},  // not an involution on the null pair
        {"bar(e1 + e1b)", "e1 + e1b"},
        {"bar(e1^e1b)", "-e1^e1b"},  // the barred blade is put in canonical order again
    });
    // A composite vector has no bar and gets the function's own message. When the argument itself
    // fails, as with nosuch, only the argument's messages appear and bar adds none.
    ExpectFailures({
        {"bar()", {"The bar function expects an argument."}},
        {"bar(e1_e2b)", {"Failed to take the bar!"}},
        {"bar(nosuch)",
         {"Failed to find variable \"nosuch\" in the environment.", "Failed to lookup variable \"nosuch\"."}},
    });
}

// The result is the coefficient relative to the given blade, including that blade's own
// coefficient and sign. So 3*e1 against 2*e1 gives 3/2 = 1.50, and 5*e1^e2 against e2^e1, which is
// -e1^e2, gives -5. The blade 1 has grade 0 and selects the scalar term.
TEST_F(MultivectorFunctionTest, ScalarPart) {
    ExpectValues({
        {"scalar_part(3*e1 + 2*e2, e2)", "2.00"},
        {"scalar_part(3*e1 + 2*e2, e1)", "3.00"},
        {"scalar_part(3*e1 + 2*e2, e3)", "0"},
        {"scalar_part(5*e1^e2, e2^e1)", "-5.00"},
        {"scalar_part(3*e1, 2*e1)", "1.50"},
        {"scalar_part(4 + e1, 1)", "4.00"},
        {"scalar_part($a*e1, e1)", "a"},
    });
    // A missing argument is reported, but a second argument that is present and not a single blade
    // fails silently. The number 0 belongs to the silent group too.
    ExpectFailures({
        {"scalar_part()", {"The scalar_part() function expects a multivector as its first argument."}},
        {"scalar_part(e1)", {"The scalar_part() function expects a blade as its second argument."}},
        {"scalar_part(e1 + e2, e1 + e2)", {}},  // the second argument is not one blade
        {"scalar_part(e1, 0)", {}},
    });
}

// The grade is an evaluated expression, so 2 - 1 works. A grade that no blade has, negative ones
// included, gives 0 and is no error; Omega has nothing of grade 1 because its three blades all
// have grade 2.
TEST_F(MultivectorFunctionTest, GradePart) {
    ExpectValues({
        {"grade_part(2, 1 + e1 + e1^e2)", "e1^e2"},
        {"grade_part(1, 1 + e1 + e1^e2)", "e1"},
        {"grade_part(0, 1 + e1 + e1^e2)", "1.00"},
        {"grade_part(3, 1 + e1 + e1^e2)", "0"},
        {"grade_part(-1, e1)", "0"},
        {"grade_part(1, Omega)", "0"},
        {"grade_part(2, Omega)", "e1^e1b + e2^e2b + e3^e3b"},
        {"grade_part(2 - 1, e1 + e2^e3)", "e1"},
        {"grade_part($k, 7 + e1)", "7.00"},  // a symbolic grade counts as 0
    });
    // Two different refusals: a grade that is a scalar but no integer is quoted with six decimals,
    // while e1 is no scalar at all and gets the other message.
    ExpectFailures({
        {"grade_part()", {"The grade_part() function expects a scalar as its first argument."}},
        {"grade_part(1)", {"The grade_part() function expects a multivector as its second argument."}},
        {"grade_part(1.5, e1)",
         {"The grade_part() function expects an integer as its first argument, not 1.500000."}},
        {"grade_part(e1, e1)",
         {"The grade_part() function failed to get a scalar out of its first given argument."}},
        // Past the 32-bit range there is no integer grade: refused, never converted.
        {"grade_part(10000000000, e1)",
         {"The grade_part() function expects an integer as its first argument, not 10000000000.000000."}},
        {"grade_part(-3000000000, e1)",
         {"The grade_part() function expects an integer as its first argument, not -3000000000.000000."}},
    });
}

// The square of e1^e2 is -1, so its inverse is its negative. For 2*e1 the inverse is 0.5*e1, and
// multiplying by e1 leaves 0.50.
TEST_F(MultivectorFunctionTest, Inverse) {
    ExpectValues({
        {"inverse(2)", "0.50"},
        {"inverse(e1)", "e1"},
        {"inverse(e1^e2)", "-e1^e2"},
        {"e1 * inverse(2*e1)", "0.50"},
    });
    // The vector no squares to 0, so nothing can be divided by its square. The inversion reports
    // first and the function adds its own message after it.
    ExpectFailures({
        {"inverse()", {"The inverse function expects an argument."}},
        {"inverse(no)",
         {"The multivector that you tried to invert is not invertable.", "Failed to take the inverse!"}},
    });
}

// Results of scalars and of multivectors share one table, since the argument's value, not its
// spelling, decides: e1.e1 + 3 is the scalar 4. exp(700), about 1e304, still fits a double and
// marks the upper side of the accepted range. In the last row e1^ni squares to 0, so the series
// ends after its linear term and the symbol t needs no cosine or sine.
TEST_F(MultivectorFunctionTest, MathFunctionsOfScalars) {
    ExpectValues({
        {"sqrt(4)", "2.00"},
        {"sqrt(0)", "0"},
        {"abs(-3)", "3.00"},
        {"abs(3*e1 + 4*e2)", "5.00"},
        {"abs(3*no + 4*ni)", "5.00"},  // the squares of the coefficients, whatever the metric
        {"exp(0)", "1.00"},
        {"cos(0)", "1.00"},
        {"cos($a)", "1.00"},  // a symbolic scalar counts as 0
        {"sin(0)", "0"},
        {"acos(1)", "0"},
        {"asin(1) - acos(0)", "0"},
        {"acos(-1) - 2*asin(1)", "0"},
        {"exp(700) - exp(700)", "0"},
        {"sqrt(e1.e1 + 3)", "2.00"},
        {"sqrt(e1 - e1 + 9)", "3.00"},  // blades that cancel leave a scalar
        {"log(1)", "0"},
        {"log(exp(2))", "2.00"},
        // Of multivectors: closed forms where the square is a scalar.
        {"exp(0*e1)", "1.00"},
        {"exp(e1)", "1.54 + 1.18*e1"},        // cosh 1 + sinh 1 e1
        {"exp(2*e1^e2)", "-0.42 + 0.91*e1^e2"},  // cos 2 + sin 2 e1^e2
        {"exp(1 + e1^e2)", "1.47 + 2.29*e1^e2"},  // e (cos 1 + sin 1 e1^e2)
        {"exp(-0.5*$t*e1^ni)", "1.00 + -0.50*t*e1^ni"},
    });
}

// Covers four kinds of refusal: a wrong number of arguments, a multivector where no closed form
// applies, a result that is not finite, and an error passed up from the argument. The abs row
// overflows on the way: 1e200 squared is 1e400, beyond the range of a double. The rows for pow and
// tan fail without a message, although CreateFunction knows both names.
TEST_F(MultivectorFunctionTest, MathFunctionMessages) {
    ExpectFailures({
        {"sqrt(-4)", {"Imaginary number encounted by the sqrt() function!"}},
        // Of a multivector that is no rotor or motor, sqrt and log refuse.
        {"sqrt(e1)",
         {"The sqrt() function expects a rotor or motor (scalar, bivector and null 4-vector parts, times its "
          "reverse equal to 1)."}},
        {"log(e1 + e2)",
         {"The log() function expects a rotor or motor (scalar, bivector and null 4-vector parts, times its "
          "reverse equal to 1)."}},
        {"exp($a*e1^e2)",
         {"The exp() function would need cos, sin, cosh, sinh or exp of a symbolic coefficient; substitute "
          "numbers for the symbols first."}},
        {"sqrt(2, 3)", {"The sqrt() function takes one and only one argument."}},
        {"sqrt()", {"The sqrt() function takes one and only one argument."}},
        {"exp(1, 2)", {"The exp() function takes one and only one argument."}},
        {"cos(e1)", {"Not yet sure how to take the cosine of a multivector.  Use Tayler series?."}},
        {"cos()", {"The cos() function takes one and only one argument."}},
        {"sin(e1^e2)", {"Not yet sure how to take the sine of a multivector.  Use Tayler series?."}},
        {"sin(1, 1)", {"The sin() function takes one and only one argument."}},
        {"abs(1, 2)", {"The abs() function takes one and only one argument."}},
        {"acos(e1)", {"Not yet sure how to take the acos() of a multivector.  Use Tayler series?"}},
        {"acos()", {"The acos() function takes one and only one argument."}},
        {"asin(e1)", {"Not yet sure how to take the asin() of a multivector.  Use Tayler series?"}},
        {"asin(1, 2)", {"The asin() function takes one and only one argument."}},
        // Values that are no finite number are refused rather than stored as nan or inf.
        {"acos(2)", {"The acos() function has no finite real value for the given argument."}},
        {"asin(-1.5)", {"The asin() function has no finite real value for the given argument."}},
        {"exp(1000)", {"The exp() function has no finite real value for the given argument."}},
        {"abs(1e200*e1 + e2)", {"The abs() function has no finite real value for the given argument."}},
        {"log(0)", {"The log() function has no finite real value for the given argument."}},
        {"pow(2, 3)", {}},
        {"tan(1)", {}},
        {"log()", {"The log() function takes one and only one argument."}},
        {"sqrt(nosuch)",
         {"Failed to find variable \"nosuch\" in the environment.", "Failed to lookup variable \"nosuch\"."}},
    });
}

// Any nonzero condition counts as true, so if(e1, ...) takes its second argument. do returns the
// value of its last argument, which can already use the x assigned before it.
TEST_F(MultivectorFunctionTest, TheCalculatorsOwnFunctionsStillWork) {
    ExpectValues({
        {"if(e1, e2, e3)", "e2"},
        {"if(0, e2, e3)", "e3"},
        {"do(x = e1, x^e2)", "e1^e2"},
        {"deriv($a*$a*e1, \"a\")", "2.00*a*e1"},
        {"antideriv(0, \"a\")", "0"},
    });
    // The three rows depend on their order: n starts at 0, the while loop raises it to 3 and the
    // until loop brings it back to 0. Each loop returns the value its body had last.
    ExpectValues({{"n = 0", "0"}, {"while(n < 3, n = n + 1)", "3.00"}, {"until(n == 0, n = n - 1)", "0"}});
    // The variable name must be a quoted string; a bare a is an expression and is refused. The
    // integral of 0 succeeds in the table above, while that of e1 is refused.
    ExpectFailures({
        {"antideriv(e1, \"a\")",
         {"The number type of the calculator environment failed to perform the anti/derivative function."}},
        {"deriv(e1, a)", {"The \"deriv\" function requires the 2nd argument be a variable name."}},
    });
}

TEST_F(MultivectorFunctionTest, EnvInfoAndDumpVars) {
    std::string buffer(4096, '\0');
    // The environment writes into memory the caller provides. Both calls add to the same buffer,
    // so the text compared below holds the env_info lines followed by the variable list.
    session.env.outputBuffer = &buffer[0];
    session.env.outputBufferSize = static_cast<unsigned>(buffer.size());
    EXPECT_EQ(session.Value("env_info()"), "0");
    EXPECT_EQ(session.Value("p = no + e1"), "e1 + no");
    EXPECT_EQ(session.Value("dump_vars()"), "0");
    // Going through c_str() cuts the text at its first zero byte; the 4096-byte string would
    // otherwise compare with all its padding.
    EXPECT_EQ(std::string(buffer.c_str()),
              "\nYou are in the geometric algebra environment.\n\nThere is 1 variable:\n\np = e1 + no\n\n");
    // The session belongs to the fixture and outlives the local buffer, so the pointer has to be
    // cleared before the buffer is destroyed.
    session.env.outputBuffer = nullptr;
    session.env.outputBufferSize = 0;
}

// Pins the class created for each name and the numeric code of each math function, 0 for exp up to
// 9 for asin. Reordering those codes breaks this table even if evaluation still works.
TEST_F(MultivectorFunctionTest, FunctionNodesAndTheirClassNames) {
    struct Case {
        const char* name;
        const char* className;
        int code;  // the math function code, or -1
    } cases[] = {
        {"reverse", "ReverseFunctionEvaluator", -1},
        {"bar", "BarFunctionEvaluator", -1},
        {"scalar_part", "ScalarPartFunctionEvaluator", -1},
        {"grade_part", "GradePartFunctionEvaluator", -1},
        {"inverse", "InverseFunctionEvaluator", -1},
        {"exp", "MultivectorMathFunctionEvaluator", 0},
        {"log", "MultivectorMathFunctionEvaluator", 1},
        {"pow", "MultivectorMathFunctionEvaluator", 2},
        {"sqrt", "MultivectorMathFunctionEvaluator", 3},
        {"cos", "MultivectorMathFunctionEvaluator", 4},
        {"sin", "MultivectorMathFunctionEvaluator", 5},
        {"tan", "MultivectorMathFunctionEvaluator", 6},
        {"abs", "MultivectorMathFunctionEvaluator", 7},
        {"acos", "MultivectorMathFunctionEvaluator", 8},
        {"asin", "MultivectorMathFunctionEvaluator", 9},
        {"while", "LoopFunctionEvaluator", -1},  // the base environment's names follow
        {"env_info", "FunctionEvaluator", -1},
    };
    for (const Case& c : cases) {
        // The node arrives without arguments and belongs to the caller, who deletes it at the end
        // of the pass.
        FunctionEvaluator* f = session.env.CreateFunction(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_STREQ(f->ClassName(), c.className);
        EXPECT_TRUE(f->IsTypeOf("FunctionEvaluator")) << c.name;
        EXPECT_EQ(f->arguments.count, 0);
        // The cast is valid only for rows with a code, because the others create a different class
        // that has no mathFunction to read.
        if (c.code >= 0) {
            EXPECT_EQ(static_cast<MultivectorMathFunctionEvaluator*>(f)->mathFunction, c.code) << c.name;
        }
        delete f;
    }
    // Names are case-sensitive and must match whole: grade alone is not grade_part. A null result
    // leaves nothing to delete.
    for (const char* other : {"Reverse", "SQRT", "grade", "ln", "e1", ""})
        EXPECT_EQ(session.env.CreateFunction(other), nullptr) << other;
}

TEST_F(MultivectorFunctionTest, AResultThatIsNotAMultivector) {
    // Called with a number of another kind to fill, the functions refuse it.
    struct Case {
        const char* text;
        Strings errors;
    } cases[] = {
        {"grade_part(1, e1)",
         {"The grade_part() function result can only be put into a multivector number."}},
        {"scalar_part(e1, e1)",
         {"The scalar_part() function result can only be put into a multivector number."}},
        {"inverse(2)", {}},
        {"sqrt(4)", {}},
    };
    for (const Case& c : cases) {
        // The tree is compiled and evaluated by hand because the test has to choose the number
        // that receives the result.
        Calculator calculator(&session.env, false);
        Evaluator* tree = calculator.Compile(c.text);
        ASSERT_NE(tree, nullptr) << c.text;
        TestSupport::TestNumber other;
        // Messages pile up in the environment over all rows, so only those from this index on
        // belong to the current one.
        int before = session.env.ErrorCount();
        EXPECT_FALSE(tree->EvaluateResult(other, session.env)) << c.text;
        Strings errors;
        for (int i = before; i < session.env.ErrorCount(); ++i) errors.push_back(session.env.ErrorMessage(i));
        EXPECT_EQ(errors, c.errors) << c.text;
        delete tree;
    }
}

// The text compiles, and the refusal comes at evaluation: the function node reports that it cannot
// store, then the assignment adds its own message.
TEST_F(MultivectorFunctionTest, StoringIntoAFunctionIsRefused) {
    GaOutcome outcome = session.Run("sqrt(4) = 2");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.errors, (Strings{"Result cannot be stored.",
                                       "Assignment operator failed to assign its right operand to its left "
                                       "operand."}));
}

}  // namespace
