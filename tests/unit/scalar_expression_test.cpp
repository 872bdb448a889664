// Unit tests of polynomials and rational expressions: normal form, insertion order, aliasing,
// normalisation, the reciprocal and numeric values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "containers/work_budget.h"

#include "scalar/exponent_range.h"
#include "scalar/rational_expression.h"
#include "support/scalar_text.h"

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using TestSupport::Var;

namespace {

std::string Describe(const Expression& e) {
    return TestSupport::DescribeTerms(e);
}

std::string Describe(const RationalExpression& r) {
    return Describe(r.numerator) + " / " + Describe(r.denominator);
}

void SetTerm(Expression::Term& t, double c, const char* name = nullptr, int exponent = 1) {
    t.ClearVariables();
    t.coefficient = c;
    if (name)
        t.InsertVariable(new Expression::Variable(name, exponent));
}

// Adds the term c * name^exponent (a constant without a name) to e.
void Add(Expression& e, double c, const char* name = nullptr, int exponent = 1) {
    Expression::Term t;
    SetTerm(t, c, name, exponent);
    e.AddTerm(t);
}

TEST(Expression, ZeroAndConstants) {
    Expression e;
    EXPECT_TRUE(e.AssignNumber(0.0));
    EXPECT_EQ(e.terms.count, 0);
    RationalExpression zero(0.0);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_TRUE(zero.EqualsNumber(0.0));
    EXPECT_EQ(Describe(RationalExpression(2.5)), "2.5 / 1");
}

TEST(Expression, LikeTermsCancelAndMerge) {
    RationalExpression x = Var("x");
    RationalExpression sum = x + x * -1.0;
    EXPECT_EQ(Describe(sum.numerator), "0");
    EXPECT_EQ(Describe((x + x * 2.0).numerator), "3:x");
    // x times 1/x: the exponents add up to 0 and the variable drops out.
    Expression inv;
    Add(inv, 1.0, "x", -1);
    Expression prod;
    prod.AssignProduct(x.numerator, inv);
    EXPECT_EQ(Describe(prod), "1");
}

TEST(Expression, InsertionOrderDecidesEqualKeys) {
    Expression a, b;
    Add(a, 1.0, "x", 1);
    Add(a, 1.0, "x", 2);
    Add(b, 1.0, "x", 2);
    Add(b, 1.0, "x", 1);
    EXPECT_EQ(Describe(a), "1:x^2 | 1:x");
    EXPECT_EQ(Describe(b), "1:x | 1:x^2");
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsNormal() && b.IsNormal());
}

TEST(Expression, SquareOfBinomialOrder) {
    RationalExpression p = Var("x") + RationalExpression(1.0);
    EXPECT_EQ(Describe(p.numerator), "1 | 1:x");
    Expression square;
    square.AssignProduct(p.numerator, p.numerator);
    // x^2 is formed after 2x and goes before it (equal keys: newest first).
    EXPECT_EQ(Describe(square), "1 | 1:x^2 | 2:x");
    // The rational product then divides by its one-term denominator, which re-inserts the terms.
    EXPECT_EQ(Describe((p * p).numerator), "1 | 2:x | 1:x^2");
}

TEST(Expression, SortKeysConcatenateNames) {
    // {ab, c} and {a, bc} have the same key and compare equal, yet are not like terms.
    Expression::Term t1, t2;
    SetTerm(t1, 1.0, "ab");
    t1.InsertVariable(new Expression::Variable("c", 1));
    SetTerm(t2, 1.0, "a");
    t2.InsertVariable(new Expression::Variable("bc", 1));
    EXPECT_EQ(t1.CompareTo(&t2), Utilities::EqualTo);
    EXPECT_FALSE(t1.IsLikeTerm(t2));
    // Upper case sorts before lower case; the empty key first.
    Expression e;
    Add(e, 1.0, "b");
    Add(e, 2.0, "B");
    Add(e, 3.0);
    EXPECT_EQ(Describe(e), "3 | 2:B | 1:b");
}

TEST(Expression, DifferenceMergesIntoNegatedSubtrahend) {
    Expression a, b, d;
    Add(a, 1.0, "x", 1);
    Add(b, 1.0, "x", 2);
    d.AssignDifference(a, b);
    // -b comes first, then x is inserted ahead of x^2 (equal keys: newest first).
    EXPECT_EQ(Describe(d), "1:x | -1:x^2");
}

TEST(Expression, AliasedOperands) {
    Expression x;
    x.AssignVariable("x");
    x.AssignSum(x, x);
    EXPECT_EQ(Describe(x), "2:x");
    x.AssignProduct(x, x);
    EXPECT_EQ(Describe(x), "4:x^2");
    x.AssignDifference(x, x);
    EXPECT_EQ(Describe(x), "0");
    Expression y;
    y.AssignVariable("y");
    y.AssignQuotient(y, y);
    EXPECT_EQ(Describe(y), "1");
    RationalExpression r = Var("r");
    r.AssignProduct(r, r);
    r.AssignSum(r, r);
    EXPECT_EQ(Describe(r), "2:r^2 / 1");
}

TEST(Expression, QuotientNeedsSingleTermDivisor) {
    Expression a, two, none, result;
    a.AssignVariable("x");
    Add(two, 1.0, "x");
    Add(two, 1.0);
    EXPECT_FALSE(result.AssignQuotient(a, two));
    EXPECT_EQ(result.terms.count, 0);
    EXPECT_FALSE(result.AssignQuotient(a, none));
    EXPECT_TRUE(result.AssignQuotient(none, two));  // zero divided by anything is zero
    EXPECT_EQ(result.terms.count, 0);
}

TEST(Expression, TermOperationsRefuseAliasing) {
    Expression::Term a, b;
    SetTerm(a, 2.0, "x");
    SetTerm(b, 3.0, "y");
    EXPECT_FALSE(a.AssignProduct(a, b));
    EXPECT_FALSE(b.AssignQuotient(a, b));
    Expression::Term q;
    EXPECT_TRUE(q.AssignQuotient(a, b));
    EXPECT_EQ(q.coefficient, 2.0 / 3.0);
    EXPECT_EQ(static_cast<Expression::Variable*>(q.variables.head)->exponent, 1);
    EXPECT_EQ(static_cast<Expression::Variable*>(q.variables.tail)->exponent, -1);
}

struct RationalCase {
    const char* what;
    RationalExpression value;
    const char* expected;
};

TEST(Expression, TermsMoveAndCopyWhereverTheyAreHeld) {
    // The first term of an expression is held inside it: moving terms to another expression and
    // dropping the source must leave the target whole, with every variable (checked by the sanitizers).
    auto target = std::make_unique<Expression>();
    {
        Expression source;
        Add(source, 2.0, "x", 2);
        Add(source, 3.0, "y");
        Add(source, -1.0);
        Expression copy;
        ASSERT_TRUE(copy.Assign(source));
        target->TakeTerms(source);
        EXPECT_EQ(source.terms.count, 0);
        EXPECT_TRUE(source.IsNormal());
        EXPECT_EQ(Describe(copy), Describe(*target));
        Add(source, 5.0, "z");  // the source is usable again
        EXPECT_EQ(Describe(source), "5:z");
    }
    EXPECT_EQ(Describe(*target), "-1 | 2:x^2 | 3:y");
    EXPECT_TRUE(target->IsNormal());
    Expression back;
    back.TakeTerms(*target);
    target.reset();
    EXPECT_EQ(Describe(back), "-1 | 2:x^2 | 3:y");

    // A term removed from the front and added again; a term added to itself; the reciprocal swaps.
    Add(back, -2.0, "x", 2);
    EXPECT_EQ(Describe(back), "-1 | 3:y");
    Add(back, 2.0, "x", 2);
    EXPECT_EQ(Describe(back), "-1 | 2:x^2 | 3:y");
    ASSERT_TRUE(back.AddTerms(back));
    EXPECT_EQ(Describe(back), "-2 | 4:x^2 | 6:y");
    RationalExpression r = Var("a") / (Var("b") + RationalExpression(1.0));
    ASSERT_TRUE(r.Invert());
    EXPECT_EQ(Describe(r), "1 | 1:b / 1:a");
    ASSERT_TRUE(r.Invert());
    EXPECT_EQ(Describe(r), "1:a / 1 | 1:b");
}

TEST(RationalExpression, PlainNumbersTakeNoAllocation) {
    // A number, its copies, sums and products of numbers, and a comparison with a number: no block
    // from operator new and none from the pool, whatever the build.
    RationalExpression two(2.0);
    std::int64_t bytes = Utilities::WorkBudget::LiveBytes();
    {
        RationalExpression copy(two), sum, product;
        ASSERT_TRUE(sum.AssignSum(two, copy));
        ASSERT_TRUE(product.AssignProduct(sum, RationalExpression(0.5)));
        EXPECT_TRUE(product.EqualsNumber(2.0));
        copy = 3.0;
        EXPECT_EQ(Describe(copy), "3 / 1");
        EXPECT_EQ(Utilities::WorkBudget::LiveBytes(), bytes);
    }
    EXPECT_EQ(Utilities::WorkBudget::LiveBytes(), bytes);
}

TEST(RationalExpression, PlainNumbersGiveWhatThePolynomialStepsGive) {
    // Numbers over 1 take a shortcut; the same numbers over the denominator 2 (2x / 2) take the steps
    // on polynomials. Both must give the same result and take the same steps of the work budget.
    using Utilities::WorkBudget;
    const double pairs[][2] = {
        {3.0, 4.0},     {0.1, 0.2},    {1.0, -1.0},   {-0.5, 0.25},  {0.0, 7.0},
        {7.0, 0.0},     {1e-300, 1e-300}, {1e300, 3.0}, {1.0 / 3.0, 3.0}, {-2.5, -2.5},
    };
    auto overTwo = [](double x) {
        RationalExpression r;
        r.numerator.AssignNumber(2.0 * x);
        r.denominator.AssignNumber(2.0);
        return r;
    };
    enum Operation { SUM, PRODUCT, QUOTIENT };
    for (const auto& pair : pairs) {
        const double x = pair[0], y = pair[1];
        for (Operation op : {SUM, PRODUCT, QUOTIENT}) {
            if ((op == QUOTIENT || op == SUM) && y == 0.0)
                continue;  // x / 0 and x + 0 keep x as it is: over 2, as 2x / 2
            RationalExpression results[2];
            std::uint64_t steps[2] = {0, 0};
            for (int path = 0; path < 2; ++path) {
                RationalExpression a = path == 0 ? RationalExpression(x) : overTwo(x), b(y);
                std::uint64_t before = WorkBudget::StepsTaken();
                bool ok = op == SUM       ? results[path].AssignSum(a, b)
                          : op == PRODUCT ? results[path].AssignProduct(a, b)
                                          : results[path].AssignQuotient(a, b);
                ASSERT_TRUE(ok);
                steps[path] = WorkBudget::StepsTaken() - before;
            }
            std::string what = std::to_string(x) + " op" + std::to_string(op) + " " + std::to_string(y);
            EXPECT_EQ(Describe(results[0]), Describe(results[1])) << what;
            EXPECT_EQ(steps[0], steps[1]) << what;
        }
    }
    // Under a step limit a shortcut stops where the steps would, and leaves the result as it was.
    WorkBudget::Begin(2, WorkBudget::kUnlimited);
    RationalExpression r(5.0);
    EXPECT_FALSE(r.AssignSum(RationalExpression(1.0), RationalExpression(2.0)));
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT);
    WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
    EXPECT_TRUE(r.EqualsNumber(5.0));
}

TEST(RationalExpression, NormalizationTable) {
    RationalExpression x = Var("x"), y = Var("y"), one(1.0);
    const RationalCase cases[] = {
        {"(x + y)/(2x)", (x + y) / (x * 2.0), "0.5 | 0.5:x^-1.y / 1"},
        {"(x + 1)/(x - 1)", (x + one) / (x + one * -1.0), "1 | 1:x / -1 | 1:x"},
        {"1/(x + 1) + 1/(x + 1)", one / (x + one) + one / (x + one), "2 / 1 | 1:x"},
        {"0 + b", RationalExpression(0.0) + one / (x + one), "1 / 1 | 1:x"},
        {"b + 0", one / (x + one) + RationalExpression(0.0), "1 / 1 | 1:x"},
        {"a / 0", x / RationalExpression(0.0), "1:x / 0"},
        {"0 * 1/(x + 1)", RationalExpression(0.0) * (one / (x + one)), "0 / 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.value), c.expected) << c.what;
}

TEST(RationalExpression, InvertAndNumbers) {
    RationalExpression two(2.0);
    EXPECT_TRUE(two.Invert());
    EXPECT_EQ(Describe(two), "1 / 2");
    double v = 0;
    EXPECT_TRUE(two.GetNumber(v));
    EXPECT_EQ(v, 0.5);
    EXPECT_FALSE(two.EqualsNumber(0.5));
    EXPECT_TRUE(RationalExpression(0.5).EqualsNumber(0.5));

    RationalExpression minusOne(-1.0);
    EXPECT_TRUE(minusOne.Invert());
    EXPECT_EQ(Describe(minusOne), "-1 / 1");
    RationalExpression zero;
    EXPECT_FALSE(zero.Invert());
    EXPECT_EQ(Describe(zero), "0 / 1");

    RationalExpression x = Var("x");
    EXPECT_TRUE(x.Invert());
    EXPECT_EQ(Describe(x), "1 / 1:x");
}

TEST(RationalExpression, GetNumberRefusesNonConstants) {
    RationalExpression x = Var("x"), one(1.0);
    double v = 7.0;
    EXPECT_FALSE(x.GetNumber(v));
    EXPECT_FALSE((one / (x + one)).GetNumber(v));
    RationalExpression byZero = one / RationalExpression(0.0);
    EXPECT_FALSE(byZero.GetNumber(v));
    EXPECT_EQ(v, 7.0);  // untouched on failure
    EXPECT_EQ(byZero.NumberValue(), 0.0);
    EXPECT_TRUE(RationalExpression(0.0).GetNumber(v));
    EXPECT_EQ(v, 0.0);
}

TEST(RationalExpression, CopiesAreDeep) {
    RationalExpression a = Var("a");
    RationalExpression b(a);
    b = b * 3.0;
    EXPECT_EQ(Describe(a), "1:a / 1");
    EXPECT_EQ(Describe(b), "3:a / 1");
    b = b;
    EXPECT_EQ(Describe(b), "3:a / 1");
}

}  // namespace

namespace {

// Powers at the ends of the range of int: the sums and differences that still fit are exact, and
// those that do not raise ExponentOutOfRange instead of wrapping around.
TEST(ExponentRange, ProductsQuotientsAndDerivativesAtTheEnds) {
    const int kMax = 2147483647;
    const int kMin = -kMax - 1;
    struct Case {
        const char* what;
        char operation;  // '*' product, '/' quotient, 'd' derivative of the left term
        int left;
        int right;
        bool fits;
        int expected;  // the exponent of a in the result
    } cases[] = {
        {"a^(max-1) * a", '*', kMax - 1, 1, true, kMax},
        {"a^max * a", '*', kMax, 1, false, 0},
        {"a^(2^30) * a^(2^30)", '*', 1 << 30, 1 << 30, false, 0},
        {"a^-(2^30) * a^-(2^30)", '*', -(1 << 30), -(1 << 30), true, kMin},
        {"a^min * a^-1", '*', kMin, -1, false, 0},
        {"a^min * a^max", '*', kMin, kMax, true, -1},
        {"a / a^max", '/', 1, kMax, true, 1 - kMax},
        {"a^-1 / a^max", '/', -1, kMax, true, kMin},
        {"a^-2 / a^max", '/', -2, kMax, false, 0},
        {"a / a^min", '/', 1, kMin, false, 0},
        {"a^max / a^-1", '/', kMax, -1, false, 0},
        {"d/da a^(min+1)", 'd', kMin + 1, 0, true, kMin},
        {"d/da a^min", 'd', kMin, 0, false, 0},
    };
    for (const Case& c : cases) {
        Expression::Term a, b, r;
        SetTerm(a, 1.0, "a", c.left);
        SetTerm(b, 1.0, "a", c.right);
        bool thrown = false;
        try {
            if (c.operation == '*')
                r.AssignProduct(a, b);
            else if (c.operation == '/')
                r.AssignQuotient(a, b);
            else
                r.AssignDerivative(a, "a");
        } catch (const ScalarAlgebra::ExponentOutOfRange& e) {
            thrown = true;
            EXPECT_STREQ(e.what(), ScalarAlgebra::kExponentOutOfRangeMessage) << c.what;
        }
        EXPECT_EQ(thrown, !c.fits) << c.what;
        if (c.fits && !thrown) {
            const Expression::Variable* v = r.FindVariable("a");
            ASSERT_NE(v, nullptr) << c.what;
            EXPECT_EQ(v->exponent, c.expected) << c.what;
        }
    }
}

// A polynomial product whose exponent overflows releases every term it had made.
TEST(ExponentRange, AnOverflowingProductLeavesNoTermBehind) {
    Expression a, b, r;
    Add(a, 1.0, "a", 1);
    Add(a, 1.0, "b", 1);
    Add(a, 1.0, "a", 2147483647);
    Add(b, 2.0, "a", 1);
    Add(r, 5.0, "r", 1);
    Expression before;
    Add(before, 5.0, "r", 1);
    EXPECT_THROW(r.AssignProduct(a, b), ScalarAlgebra::ExponentOutOfRange);
    // The product is built aside: the target keeps its value, and the sanitizers see no leak.
    EXPECT_EQ(Describe(r), Describe(before));
}

}  // namespace
