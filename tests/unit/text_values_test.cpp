// Texts compiled once and evaluated twice in the geometric-algebra environment: the printed value, the
// exact blades and the messages recorded from the evaluation that copied every constant operand and
// copied a chain's sum into the result; a constant's value that operations read in place; negation.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"
#include "geometry/builtin_vectors.h"
#include "support/recorded_products.h"

using GeometricAlgebra::Blade;
using Vantor::MultivectorNumber;

namespace {

struct TextCase {
    const char* text;
    const char* printed;    // "<failed>" when the evaluation fails, "<not compiled>" when compiling does
    const char* structure;  // TestSupport::Structure of the result
    const char* messages;   // every message of the text, compiling and evaluating, joined by "|"
};

// Recorded before constants were read in place and sums handed over: products and negations of
// numbers, vectors, named values (E2, Omega, I), composite vectors and zero; nesting deeper than the
// frames kept in place; comparisons and logic (which read their operands as scalars); overflows and
// failures with their messages.
const TextCase kCases[] = {
    {"2 + 3*e1 + -1*e2 + 0.5*e3 + 2*e1^e2 + -3*e1^e3 + e2^e3 + 4*e1^e2^e3", "2.00 + 3.00*e1 + 2.00*e1^e2 + 4.00*e1^e2^e3 + -3.00*e1^e3 + -e2 + e2^e3 + 0.50*e3", "=0x1p+1;e1=0x1.8p+1;e1^e2=0x1p+1;e1^e2^e3=0x1p+2;e1^e3=-0x1.8p+1;e2=-0x1p+0;e2^e3=0x1p+0;e3=0x1p-1", ""},
    {"0*e1", "0", "", ""},
    {"e1*0", "0", "", ""},
    {"-0", "0", "", ""},
    {"-0*e1", "0", "", ""},
    {"0 + e1", "e1", "e1=0x1p+0", ""},
    {"e1 + 0", "e1", "e1=0x1p+0", ""},
    {"0 - 0", "0", "", ""},
    {"0 + 0 + 0", "0", "", ""},
    {"-e1", "-e1", "e1=-0x1p+0", ""},
    {"-(e1 + e2)", "-e1 + -e2", "e1=-0x1p+0;e2=-0x1p+0", ""},
    {"-(-e1)", "e1", "e1=0x1p+0", ""},
    {"2*-e1", "-2.00*e1", "e1=-0x1p+1", ""},
    {"-$a*e1", "-a*e1", "e1={-0x1p+0*a^1}/{0x1p+0}", ""},
    {"$a*e1 + $b*e1 - $a*e1", "b*e1", "e1={0x1p+0*b^1}/{0x1p+0}", ""},
    {"3*$a - $a*3", "0", "", ""},
    {"$x/$x", "1.00", "=0x1p+0", ""},
    {"E2*e1", "e3", "e3=0x1p+0", ""},
    {"e1*E2", "-e3", "e3=-0x1p+0", ""},
    {"Omega*2", "2.00*e1^e1b + 2.00*e2^e2b + 2.00*e3^e3b", "e1^e1b=0x1p+1;e2^e2b=0x1p+1;e3^e3b=0x1p+1", ""},
    {"2*Omega", "2.00*e1^e1b + 2.00*e2^e2b + 2.00*e3^e3b", "e1^e1b=0x1p+1;e2^e2b=0x1p+1;e3^e3b=0x1p+1", ""},
    {"-Omega", "-e1^e1b + -e2^e2b + -e3^e3b", "e1^e1b=-0x1p+0;e2^e2b=-0x1p+0;e3^e3b=-0x1p+0", ""},
    {"Omega + Omega - Omega", "e1^e1b + e2^e2b + e3^e3b", "e1^e1b=0x1p+0;e2^e2b=0x1p+0;e3^e3b=0x1p+0", ""},
    {"e1_e1b*e1", "-e1^e1_e1b", "e1^e1_e1b=-0x1p+0", ""},
    {"e1_e1b^e1", "-e1^e1_e1b", "e1^e1_e1b=-0x1p+0", ""},
    {"I*I", "-1.00", "=-0x1p+0", ""},
    {"-I", "-e1^e2^e3^ni^no", "e1^e2^e3^ni^no=-0x1p+0", ""},
    {"i^e1", "0", "", ""},
    {"e1b*e1b", "1.00", "=0x1p+0", ""},
    {"ni*no + no*ni", "-2.00", "=-0x1p+1", ""},
    {"((((((((((e1*2)*2)*2)*2)*2)*2)*2)*2)*2)*2)", "1024.00*e1", "e1=0x1p+10", ""},
    {"2*(2*(2*(2*(2*(2*(2*(2*(2*(2*e1)))))))))", "1024.00*e1", "e1=0x1p+10", ""},
    {"(((((((((((e1 + 1)*2) + 1)*2) + 1)*2) + 1)*2) + 1)*2) + 1)", "63.00 + 32.00*e1", "=0x1.f8p+5;e1=0x1p+5", ""},
    {"e1^e2^e3^no^ni", "-e1^e2^e3^ni^no", "e1^e2^e3^ni^no=-0x1p+0", ""},
    {"e1^e1", "0", "", ""},
    {"1 == 1", "1.00", "=0x1p+0", ""},
    {"0 == 0", "1.00", "=0x1p+0", ""},
    {"2 - 2 == 0", "1.00", "=0x1p+0", ""},
    {"0 < 1", "1.00", "=0x1p+0", ""},
    {"e1 < 2", "<failed>", "", "How do you compare one multivector to another when one or both of them is/are not homogeneous of grade zero?|Failed to compare left argument with right argument."},
    {"0 < e1", "<failed>", "", "How do you compare one multivector to another when one or both of them is/are not homogeneous of grade zero?|Failed to compare left argument with right argument."},
    {"e1 & 0", "0", "", ""},
    {"e1 | 0", "1.00", "=0x1p+0", ""},
    {"0 | 0", "0", "", ""},
    {"2 > 1 + 1", "0", "", ""},
    {"1/2", "0.50", "=0x1p-1", ""},
    {"e1/2", "0.50*e1", "e1=0x1p-1", ""},
    {"2/e1", "2.00*e1", "e1=0x1p+1", ""},
    {"e1/0", "<failed>", "", "An error occured while trying to calculate the inverse of the multivector."},
    {"0/e1", "0", "", ""},
    {"e1.e1", "1.00", "=0x1p+0", ""},
    {"e1.(e1^e2)", "e2", "e2=0x1p+0", ""},
    {"(e1^e2).e2", "e1", "e1=0x1p+0", ""},
    {"2.e1", "20.00", "=0x1.4p+4", ""},
    {"e1.2", "2.00*e1", "e1=0x1p+1", ""},
    {"1e300*1e300", "<failed>", "", "The geometric product overflows the range of a double."},
    {"1e300*e1*1e300", "<failed>", "", "The geometric product overflows the range of a double."},
    {"-1e308*10", "<failed>", "", "The geometric product overflows the range of a double."},
    {"1e308 + 1e308", "<failed>", "", "The sum overflows the range of a double."},
    {"-1e308 - 1e308", "<failed>", "", "The difference overflows the range of a double."},
    {"(e1 + e2)*(e1 - e2)", "-2.00*e1^e2", "e1^e2=-0x1p+1", ""},
    {"e1 + e2 + e3 - e1 - e2 - e3", "0", "", ""},
    {"1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1", "10.00", "=0x1.4p+3", ""},
    {"e3 + e2 + e1 + e3^e1 + e2^e1", "e1 + -e1^e2 + -e1^e3 + e2 + e3", "e1=0x1p+0;e1^e2=-0x1p+0;e1^e3=-0x1p+0;e2=0x1p+0;e3=0x1p+0", ""},
    {"(1 + e1)~", "1.00 + e1", "=0x1p+0;e1=0x1p+0", ""},
    {"0.1 + 0.2", "0.30", "=0x1.3333333333334p-2", ""},
    {"1/3*3", "1.00", "=0x1p+0", ""},
    {"x = 2*e1 + 1", "1.00 + 2.00*e1", "=0x1p+0;e1=0x1p+1", ""},
    {"2*0x10", "<not compiled>", "", "The number \"0x10\" is not decimal: hexadecimal numbers are not read.|Failed to create number from \"0x10\".|Failed to create right operand for binary operator \"*\"."},
    {"1e400*e1", "<not compiled>", "", "The number \"1e400\" is beyond the range of a double.|Failed to create number from \"1e400\".|Failed to create left operand for operator \"*\"."},
    {"e1 + e9", "<failed>", "", "Failed to find variable \"e9\" in the environment.|Failed to lookup variable \"e9\".|Failed to evaluate right operand of binary operator.|Failed to evaluate binary operator operands."},
    {"3*e1 + 1e999", "<not compiled>", "", "The number \"1e999\" is beyond the range of a double.|Failed to create number from \"1e999\".|Failed to create right operand for binary operator \"+\"."},
    {"$a*0", "0", "", ""},
    {"0*$a", "0", "", ""},
    {"e1^2", "2.00*e1", "e1=0x1p+1", ""},
    {"2^e1", "2.00*e1", "e1=0x1p+1", ""},
    {"1 + 2*(3 + 4*(5 + e1))", "47.00 + 8.00*e1", "=0x1.78p+5;e1=0x1p+3", ""},
    {"-(1) + -(2)", "-3.00", "=-0x1.8p+1", ""},
    {"e1 - -1", "1.00 + e1", "=0x1p+0;e1=0x1p+0", ""},
    {"--e1", "<not compiled>", "", "Could not find the evaluating token.|Failed to create operand for unary operator \"-\"."},
    {"0.1*e1 + 0.2*e1 + 0.3*e1", "0.60*e1", "e1=0x1.3333333333334p-1", ""},
    {"3*e2^e1 + e1^e2", "-2.00*e1^e2", "e1^e2=-0x1p+1", ""},
    // Products of one blade by one blade, and those that overflow, underflow or are symbolic.
    {"3*e1b", "3.00*e1b", "e1b=0x1.8p+1", ""},
    {"e1_e1b*2", "2.00*e1_e1b", "e1_e1b=0x1p+1", ""},
    {"2*(e1^e2)", "2.00*e1^e2", "e1^e2=0x1p+1", ""},
    {"(e1^e2)*2", "2.00*e1^e2", "e1^e2=0x1p+1", ""},
    {"e2^e1", "-e1^e2", "e1^e2=-0x1p+0", ""},
    {"(3*e2)^(2*e1)", "-6.00*e1^e2", "e1^e2=-0x1.8p+2", ""},
    {"(2*e3^e1)^(0.5*e2)", "e1^e2^e3", "e1^e2^e3=0x1p+0", ""},
    {"$a^e1", "a*e1", "e1={0x1p+0*a^1}/{0x1p+0}", ""},
    {"2*$a*e1", "2.00*a*e1", "e1={0x1p+1*a^1}/{0x1p+0}", ""},
    {"1e-200*1e-200*e1", "0", "", ""},
    {"(1e-200*e1)^(1e-200*e2)", "0", "", ""},
    {"(1e200*e1)^(1e200*e2)", "<failed>", "", "The outer product overflows the range of a double."},
    {"-1*e2^e3", "-e2^e3", "e2^e3=-0x1p+0", ""},
    {"e3^e2^e1", "-e1^e2^e3", "e1^e2^e3=-0x1p+0", ""},
    {"no^ni^e1", "-e1^ni^no", "e1^ni^no=-0x1p+0", ""},
    {"2*no*3", "6.00*no", "no=0x1.8p+2", ""},
};

struct Evaluation {
    std::string printed, structure, messages;
};

// One evaluation of a compiled tree by the result protocol; the messages from position `from` on.
Evaluation Evaluate(const Vantor::Evaluator* tree, Vantor::GeometricAlgebraEnvironment& env, int from) {
    Evaluation e;
    if (!tree) {
        e.printed = "<not compiled>";
    } else {
        Vantor::Number* result = Vantor::CreateResultNumberFor(tree, env);
        std::vector<char> buffer(Vantor::Environment::printBufferSize, '\0');
        bool ok = result && tree->EvaluateResult(*result, env) &&
                  result->Print(buffer.data(), static_cast<int>(buffer.size()), false, env);
        e.printed = ok ? buffer.data() : "<failed>";
        if (ok)
            e.structure = TestSupport::Structure(static_cast<MultivectorNumber*>(result)->multivector);
        delete result;
    }
    for (int i = from; i < env.ErrorCount(); ++i) e.messages += std::string(i > from ? "|" : "") + env.ErrorMessage(i);
    return e;
}

TEST(TextValues, EqualTheRecordedEvaluationTwiceFromOneTree) {
    for (const TextCase& c : kCases) {
        Vantor::GeometricAlgebraEnvironment env;
        Vantor::Calculator calculator(&env, false);
        Vantor::Evaluator* tree = calculator.Compile(c.text);
        // The second evaluation reads the same constants again: reading them must not have changed them.
        for (int round = 0; round < 2; ++round) {
            int from = round == 0 ? 0 : env.ErrorCount();
            Evaluation e = Evaluate(tree, env, from);
            EXPECT_EQ(e.printed, c.printed) << c.text << " (evaluation " << round + 1 << ")";
            std::string why;
            EXPECT_TRUE(TestSupport::StructuresMatch(c.structure, e.structure, TestSupport::AllExact({c.text}), &why))
                << c.text << ": " << e.structure << " (" << why << ")";
            if (round == 0 || tree) {
                EXPECT_EQ(e.messages, c.messages) << c.text << " (evaluation " << round + 1 << ")";
            }
        }
        delete tree;
    }
}

// A negation is the product of every coefficient with -1: plain numbers, a quotient over a number
// other than 1 (whose product is divided out), symbols and polynomial quotients, tiny and huge values.
TEST(TextValues, ANegationIsTheProductWithMinusOne) {
    const char* const texts[] = {"e1", "0.1*e1 + 3", "1/3", "e1/3", "$a*e1 + 2", "1e-320*e1 + 5e-324",
                                 "(1 + $a)/(1 - $a)*e2", "1e308*e1^e2 + -1e-308*no", "I", "Omega"};
    for (const char* text : texts) {
        Vantor::GeometricAlgebraEnvironment env;
        Vantor::Calculator calculator(&env, false);
        std::unique_ptr<Vantor::Evaluator> tree(calculator.Compile(text));
        ASSERT_TRUE(tree) << text;
        MultivectorNumber x, negated, reference;
        ASSERT_TRUE(tree->EvaluateResult(x, env)) << text;
        ASSERT_TRUE(negated.AssignNegation(x, env)) << text;
        ASSERT_TRUE(reference.Assign(x, env));
        ASSERT_TRUE(reference.multivector.Scale(ScalarAlgebra::RationalExpression(-1.0)));
        EXPECT_EQ(TestSupport::Structure(negated.multivector), TestSupport::Structure(reference.multivector)) << text;
    }
}

// A number whose blades are added one by one with AddBlade or linked in as they are.
MultivectorNumber* NumberOf(std::initializer_list<std::pair<double, const char*>> blades, bool linkAsGiven) {
    auto* n = new MultivectorNumber;
    for (const auto& b : blades) {
        Blade blade;
        if (b.second) {
            GeometricAlgebra::Vector* v = GeometricAlgebra::CreateBuiltinVector(b.second);
            blade.AssignVector(*v, ScalarAlgebra::RationalExpression(b.first));
            delete v;
        } else {
            blade.AssignScalar(ScalarAlgebra::RationalExpression(b.first));
        }
        if (linkAsGiven) {
            n->multivector.blades.InsertAfter(blade.Clone(), n->multivector.blades.tail);
        } else {
            n->multivector.AddBlade(blade);
        }
    }
    return n;
}

TEST(TextValues, AValueReadsAsItsCopyOnlyWhenAssignCopiesItBladeForBlade) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<double, const char*>> blades;
        bool linkAsGiven;
        bool reads;
    };
    const Case cases[] = {
        {"empty", {}, false, true},
        {"2", {{2.0, nullptr}}, false, true},
        {"2 + e1 + -e2", {{2.0, nullptr}, {1.0, "e1"}, {-1.0, "e2"}}, false, true},
        // The number 0 is a scalar blade of coefficient 0, which a copy leaves out.
        {"0", {{0.0, nullptr}}, true, false},
        {"e1 + 0*e2", {{1.0, "e1"}, {0.0, "e2"}}, true, false},
        // Out of key order, or two blades of one key: a copy merges them.
        {"e2 + e1", {{1.0, "e2"}, {1.0, "e1"}}, true, false},
        {"e1 + e1", {{1.0, "e1"}, {1.0, "e1"}}, true, false},
    };
    Vantor::GeometricAlgebraEnvironment env;
    for (const Case& c : cases) {
        std::unique_ptr<MultivectorNumber> n(NumberOf(c.blades, c.linkAsGiven));
        EXPECT_EQ(n->ReadsAsItsCopy(), c.reads) << c.what;
        // Taking the value over gives what Assign gives; a value that is not taken stays as it was.
        std::unique_ptr<MultivectorNumber> source(NumberOf(c.blades, c.linkAsGiven));
        std::string before = TestSupport::Structure(source->multivector);
        MultivectorNumber assigned, taken;
        ASSERT_TRUE(assigned.Assign(*n, env));
        ASSERT_TRUE(taken.AssignTaking(*source, env));
        EXPECT_EQ(TestSupport::Structure(taken.multivector), TestSupport::Structure(assigned.multivector)) << c.what;
        if (!c.reads) {
            EXPECT_EQ(TestSupport::Structure(source->multivector), before) << c.what;
        }
    }
    // A number in the middle of a chain of sums holds its value elsewhere: it is never read in place.
    std::unique_ptr<MultivectorNumber> adding(NumberOf({{1.0, "e1"}}, false));
    MultivectorNumber operand;
    ASSERT_TRUE(operand.AssignDouble(2.0, env));
    ASSERT_TRUE(adding->AddInPlace(operand, false, env));
    EXPECT_FALSE(adding->ReadsAsItsCopy());
    adding->FinishAdding();
    EXPECT_TRUE(adding->ReadsAsItsCopy());
    EXPECT_EQ(TestSupport::Structure(adding->multivector), "=0x1p+1;e1=0x1p+0");
}

}  // namespace
