// Unit tests of derivatives and substitution on terms, polynomials and quotients: the power rule,
// the quotient rule, exponentiation by squaring, zero values and denominators that evaluate to zero.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scalar/rational_expression.h"
#include "support/scalar_text.h"

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using TestSupport::Factor;
using TestSupport::Fill;
using TestSupport::Make;
using TestSupport::TermSpec;

namespace {

Expression::Term* TermOf(const std::vector<Factor>& factors, double coefficient, Expression::Term& t) {
    t.ClearVariables();
    t.coefficient = coefficient;
    for (const Factor& f : factors) t.InsertVariable(new Expression::Variable(f.name, f.exponent));
    return &t;
}

// Coefficients at full precision, so that rounding differences show; a quotient is its numerator and
// denominator separated by " / ".
std::string Describe(const Expression& e) {
    return TestSupport::DescribeTerms(e, "%.17g");
}

std::string Describe(const RationalExpression& r) {
    return Describe(r.numerator) + " / " + Describe(r.denominator);
}

// Answers the values it was given and records every name it was asked for.
class TableEvaluator : public ScalarAlgebra::VariableEvaluator {
  public:
    explicit TableEvaluator(std::map<std::string, double> values) : values_(std::move(values)) {}
    bool GetVariableValue(const char* name, double& value) override {
        asked.push_back(name);
        auto it = values_.find(name);
        if (it == values_.end())
            return false;
        value = it->second;
        return true;
    }
    std::vector<std::string> asked;

  private:
    std::map<std::string, double> values_;
};

TEST(ScalarDerivative, PowerRuleOnTerms) {
    struct Row {
        const char* what;
        TermSpec term;
        const char* expected;  // the derivative by x, as a one-term expression
    };
    const Row rows[] = {
        {"3x^2", {3, {{"x", 2}}}, "6:x"},
        {"a constant", {5, {}}, "0"},
        {"another variable", {4, {{"y", 1}}}, "0"},
        {"x itself", {7, {{"x", 1}}}, "7"},
        {"x^-1", {1, {{"x", -1}}}, "-1:x^-2"},
        {"x^-3 y^2", {2, {{"x", -3}, {"y", 2}}}, "-6:x^-4.y^2"},
        {"a x^2 z", {-0.5, {{"a", 1}, {"x", 2}, {"z", 1}}}, "-1:a.x.z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Expression::Term src, derivative;
        TermOf(row.term.factors, row.term.coefficient, src);
        ASSERT_TRUE(derivative.AssignDerivative(src, "x"));
        Expression e;
        e.AddTerm(derivative);
        EXPECT_EQ(Describe(e), row.expected);
        // The source is untouched.
        EXPECT_DOUBLE_EQ(src.coefficient, row.term.coefficient);
        EXPECT_EQ(src.variables.count, static_cast<int>(row.term.factors.size()));
    }
}

TEST(ScalarDerivative, ExpressionsMergeAndDropZeros) {
    Expression src, d;
    // x^2 + x + y + 5: the constant and y vanish, 2x and 1 remain in insertion order.
    Fill(src, {{1, {{"x", 2}}}, {1, {{"x", 1}}}, {1, {{"y", 1}}}, {5, {}}});
    ASSERT_TRUE(d.AssignDerivative(src, "x"));
    EXPECT_EQ(Describe(d), "1 | 2:x");
    EXPECT_TRUE(d.IsNormal());
    // x^2 y + 2 x y^-1 differentiated twice by x: 2y.
    Fill(src, {{1, {{"x", 2}, {"y", 1}}}, {2, {{"x", 1}, {"y", -1}}}});
    ASSERT_TRUE(d.AssignDerivative(src, "x"));
    EXPECT_EQ(Describe(d), "2:x.y | 2:y^-1");
    // Differentiating in place reads the source before it is replaced.
    ASSERT_TRUE(d.AssignDerivative(d, "x"));
    EXPECT_EQ(Describe(d), "2:y");
}

TEST(ScalarDerivative, UnitDenominatorDifferentiatesTheNumerator) {
    RationalExpression r = Make({{3, {{"x", 2}}}, {1, {{"y", 1}}}});
    ASSERT_TRUE(r.Differentiate("x"));
    EXPECT_EQ(Describe(r), "6:x / 1");
    RationalExpression five = Make({{5, {}}});
    ASSERT_TRUE(five.Differentiate("x"));
    EXPECT_TRUE(five.IsZero());
    EXPECT_TRUE(five.HasUnitDenominator());
}

TEST(ScalarDerivative, QuotientRuleIsNotNormalised) {
    // x / (x + 1): (1 (1 + x) - x 1) / (1 + x)^2, the square left as the product 1, x^2, 2x.
    RationalExpression r = Make({{1, {{"x", 1}}}}, {{1, {{"x", 1}}}, {1, {}}});
    ASSERT_TRUE(r.Differentiate("x"));
    EXPECT_EQ(Describe(r), "1 / 1 | 1:x^2 | 2:x");
    // 1 over x, as Invert leaves it: a single-term denominator other than 1 takes the quotient rule
    // too, and the result is not divided out.
    RationalExpression inverse = Make({{1, {{"x", 1}}}});
    ASSERT_TRUE(inverse.Invert());
    ASSERT_TRUE(inverse.Differentiate("x"));
    EXPECT_EQ(Describe(inverse), "-1 / 1:x^2");
    // A quotient free of the variable differentiates to zero, in lowest terms zero over 1.
    RationalExpression free = Make({{1, {{"y", 1}}}}, {{1, {{"y", 1}}}, {1, {}}});
    ASSERT_TRUE(free.Differentiate("x"));
    EXPECT_TRUE(free.IsZero());
    EXPECT_EQ(Describe(free.denominator), "1");
}

TEST(ScalarDerivative, RepeatedFactorsOfTheDenominatorCancel) {
    // 1/(x + 1)^2: the quotient rule gives -2(x + 1) over (x + 1)^4, which is -2 over (x + 1)^3, the
    // reduced denominator rebuilt in rising powers.
    RationalExpression r = Make({{1, {}}}, {{1, {{"x", 2}}}, {2, {{"x", 1}}}, {1, {}}});
    ASSERT_TRUE(r.Differentiate("x"));
    EXPECT_EQ(Describe(r), "-2 / 1 | 3:x | 3:x^2 | 1:x^3");
    // x^2 over (y + 1)^2 in y: -2x^2 (y + 1) over (y + 1)^4, the numerator keeping its variables.
    RationalExpression s = Make({{1, {{"x", 2}}}}, {{1, {{"y", 2}}}, {2, {{"y", 1}}}, {1, {}}});
    ASSERT_TRUE(s.Differentiate("y"));
    EXPECT_EQ(Describe(s), "-2:x^2 / 1 | 3:y | 3:y^2 | 1:y^3");
}

TEST(ScalarEvaluation, PowersBySquaring) {
    struct Row {
        int exponent;
        double value;
        double expected;
    };
    const Row rows[] = {
        {1, 3.0, 3.0},
        {2, 3.0, 9.0},
        {5, 2.0, 32.0},
        {10, 2.0, 1024.0},
        {7, -1.5, -17.0859375},
        {-2, 2.0, 0.25},
        {-3, -2.0, -0.125},
        {-1, 4.0, 0.25},
        {1022, 2.0, std::ldexp(1.0, 1022)},
        {-1022, 2.0, std::ldexp(1.0, -1022)},
        // The magnitude of the most negative exponent is taken without overflow.
        {INT_MIN, -1.0, 1.0},
        {INT_MAX, -1.0, -1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + "^" + std::to_string(row.exponent));
        Expression::Term src, result;
        TermOf({{"x", row.exponent}}, 3.0, src);
        TableEvaluator evaluator({{"x", row.value}});
        ASSERT_TRUE(result.AssignEvaluation(src, evaluator));
        EXPECT_EQ(result.variables.count, 0);
        EXPECT_EQ(result.coefficient, 3.0 * row.expected);
    }
}

TEST(ScalarEvaluation, ZeroValueWinsOverEveryExponent) {
    for (int exponent : {1, 3, -1, -4}) {
        SCOPED_TRACE(exponent);
        Expression::Term src, result;
        TermOf({{"a", 2}, {"x", exponent}, {"z", 1}}, 5.0, src);
        TableEvaluator evaluator({{"x", 0.0}, {"z", 2.0}});
        ASSERT_TRUE(result.AssignEvaluation(src, evaluator));
        EXPECT_EQ(result.coefficient, 0.0);
        EXPECT_EQ(result.variables.count, 0);
        // The term is finished at the zero: z is never asked for.
        EXPECT_EQ(evaluator.asked, (std::vector<std::string>{"a", "x"}));
    }
}

TEST(ScalarEvaluation, UnknownVariablesStaySymbolic) {
    Expression::Term src, result;
    TermOf({{"a", 2}, {"b", 1}, {"c", -1}}, 2.0, src);
    TableEvaluator evaluator({{"b", 3.0}});
    ASSERT_TRUE(result.AssignEvaluation(src, evaluator));
    Expression e;
    e.AddTerm(result);
    EXPECT_EQ(Describe(e), "6:a^2.c^-1");
    // A term may be evaluated in place.
    TableEvaluator all({{"a", 2.0}, {"c", 4.0}});
    ASSERT_TRUE(result.AssignEvaluation(result, all));
    EXPECT_EQ(result.coefficient, 6.0);
    EXPECT_EQ(result.variables.count, 0);
}

TEST(ScalarEvaluation, ExpressionsMergeEvaluatedTerms) {
    struct Row {
        const char* what;
        std::vector<TermSpec> terms;
        std::map<std::string, double> values;
        const char* expected;
    };
    const Row rows[] = {
        {"x y with x = 2", {{1, {{"x", 1}, {"y", 1}}}}, {{"x", 2.0}}, "2:y"},
        {"x y with x = 0", {{1, {{"x", 1}, {"y", 1}}}}, {{"x", 0.0}}, "0"},
        {"x^-2 with x = 2", {{1, {{"x", -2}}}}, {{"x", 2.0}}, "0.25"},
        {"x + y with both known", {{1, {{"x", 1}}}, {1, {{"y", 1}}}}, {{"x", 1.0}, {"y", 2.0}}, "3"},
        {"like terms cancel", {{1, {{"x", 1}, {"y", 1}}}, {2, {{"y", 1}}}}, {{"x", -2.0}}, "0"},
        {"like terms merge", {{1, {{"x", 1}, {"y", 1}}}, {2, {{"y", 1}}}, {1, {}}}, {{"x", 3.0}}, "1 | 5:y"},
        {"nothing known", {{1, {{"x", 1}}}, {4, {}}}, {}, "4 | 1:x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Expression src, result;
        Fill(src, row.terms);
        TableEvaluator evaluator(row.values);
        ASSERT_TRUE(result.AssignEvaluation(src, evaluator));
        EXPECT_EQ(Describe(result), row.expected);
        EXPECT_TRUE(result.IsNormal());
    }
}

TEST(ScalarEvaluation, RationalEvaluationKeepsTheDenominator) {
    // x / (y + 1) with y = 1: the denominator becomes the constant 2 and is not divided out.
    RationalExpression r = Make({{1, {{"x", 1}}}}, {{1, {{"y", 1}}}, {1, {}}});
    TableEvaluator evaluator({{"y", 1.0}});
    ASSERT_TRUE(r.Evaluate(evaluator));
    EXPECT_EQ(Describe(r), "1:x / 2");
    double value = 0.0;
    TableEvaluator x({{"x", 3.0}});
    ASSERT_TRUE(r.Evaluate(x));
    ASSERT_TRUE(r.GetNumber(value));
    EXPECT_EQ(value, 1.5);
}

TEST(ScalarEvaluation, ZeroDenominatorIsRefusedAndNothingChanges) {
    struct Row {
        const char* what;
        std::vector<TermSpec> denominator;
        std::map<std::string, double> values;
    };
    const Row rows[] = {
        {"x - 1 with x = 1", {{1, {{"x", 1}}}, {-1, {}}}, {{"x", 1.0}, {"y", 5.0}}},
        {"x y + x with x = 0", {{1, {{"x", 1}, {"y", 1}}}, {1, {{"x", 1}}}}, {{"x", 0.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RationalExpression r = Make({{1, {{"y", 1}}}, {1, {}}}, row.denominator);
        std::string before = Describe(r);
        TableEvaluator evaluator(row.values);
        EXPECT_FALSE(r.Evaluate(evaluator));
        EXPECT_EQ(Describe(r), before);
    }
}

}  // namespace
