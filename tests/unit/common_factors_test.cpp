// Unit tests of quotients in lowest terms: common factors cancelled by products, quotients and sums,
// the conventions for constants and signs, texts without a common factor, and the guarded cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "containers/work_budget.h"
#include "scalar/common_factors.h"
#include "scalar/polynomial_memory.h"
#include "scalar/rational_expression.h"
#include "support/scalar_text.h"

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using TestSupport::Make;
using TestSupport::Var;
using Utilities::WorkBudget;

namespace {

std::string Plain(const RationalExpression& r) {
    char buffer[ScalarAlgebra::kPrintBufferSize];
    if (!r.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_PLAIN))
        return "<print failed>";
    return buffer;
}

std::string Describe(const RationalExpression& r) {
    return TestSupport::DescribeTerms(r.numerator, "%.17g") + " / " +
           TestSupport::DescribeTerms(r.denominator, "%.17g");
}

struct Case {
    const char* what;
    RationalExpression value;
    const char* text;
};

TEST(LowestTerms, CommonFactorsCancel) {
    const RationalExpression a = Var("a"), b = Var("b"), c = Var("c"), d = Var("d"), e = Var("e"),
                             f = Var("f"), x = Var("x"), one(1.0), minus(-1.0);
    const RationalExpression aMinusB = a + b * minus, cPlusD = c + d;
    const Case cases[] = {
        {"(a + b)/(a + b)", (a + b) / (a + b), "1.00"},
        {"(a*a - b*b)/(a - b)", (a * a + b * b * minus) / aMinusB, "a + b"},
        {"(a - b)/(a*a - b*b)", aMinusB / (a * a + b * b * minus), "(1.00)/(a + b)"},
        {"x^3 - 1 over x - 1, in rising powers", (x * x * x + minus) / (x + minus), "1.00 + x + x^2"},
        {"a common monomial", (a * x + b * x) / (c * x + d * x), "(a + b)/(c + d)"},
        {"a common power of a monomial", (a * x * x * x) / (c * x * x + d * x), "(a*x^2)/(c*x + d)"},
        {"a numeric multiple over its root", (a * 2.0 + b * 2.0) / (a + b), "2.00"},
        {"its root over a numeric multiple", (a + b) / (a * 4.0 + b * 4.0), "0.25"},
        {"numeric factors stay where they were", (a * x * 6.0 + b * x * 6.0) / (c * x * 4.0 + d * x * 4.0),
         "(6.00*a + 6.00*b)/(4.00*c + 4.00*d)"},
        {"the denominator's first term is positive", (aMinusB * cPlusD) / ((b + a * minus) * (e + f)),
         "(-c + -d)/(e + f)"},
        {"nested quotients", (a + b) / cPlusD / ((a + b) / (c + d * minus)), "(c + -d)/(c + d)"},
        {"a quotient of quotients to a polynomial", ((a * a + b * b * minus) / cPlusD) / (aMinusB / cPlusD),
         "a + b"},
        {"a sum over a common denominator", one / (x + one) + x / (x + one), "1.00"},
        {"a sum to zero", one / (x + one) + (one / (x + one)) * minus, "0"},
        {"a product back to a polynomial", ((x + one) / (x + minus)) * ((x + minus) * a), "a + a*x"},
        {"negative powers multiplied away", (one + one / x) / (x + one), "x^(-1)"},
        {"negative powers on both sides", (one / x + one / a) / (one / (a * x) + one / (x * x)), "x"},
        {"zero over a sum", RationalExpression(0.0) * (one / (a + b)), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Plain(c.value), c.text) << c.what;
        EXPECT_TRUE(c.value.numerator.IsNormal() && c.value.denominator.IsNormal()) << c.what;
    }
}

// Quotients without a common factor print as they always did: the operands' products, unreduced.
TEST(LowestTerms, QuotientsWithoutACommonFactorAreUnchanged) {
    const RationalExpression a = Var("a"), b = Var("b"), c = Var("c"), x = Var("x"), one(1.0), minus(-1.0);
    const Case cases[] = {
        {"(a + b)/(a - b)", (a + b) / (a + b * minus), "(a + b)/(a + -b)"},
        {"(x + 1)/(x - 1)", (x + one) / (x + minus), "(1.00 + x)/(-1.00 + x)"},
        {"a constant divisor only", (a * 2.0 + b * 2.0) / (c * 4.0 + x * 4.0), "(2.00*a + 2.00*b)/(4.00*c + 4.00*x)"},
        {"a sum of unlike quotients", one / (a + one) + one / (b + one), "(2.00 + a + b)/(1.00 + a + a*b + b)"},
        {"negative powers, a monomial apart", (one / x + one / a) / (one / x + one / b),
         "(a^(-1) + x^(-1))/(b^(-1) + x^(-1))"},
        {"negative powers, only a monomial in common", (one / x + one / a) / (one / (a * x) + one / (x * x) + one / x),
         "(a^(-1) + x^(-1))/(a^(-1)*x^(-1) + x^(-1) + x^(-2))"},
        {"the sign stays where it was", (a + b) / (c * minus + x), "(a + b)/(-c + x)"},
        {"0.1 stays 0.1", (a * 0.1) / (b + c), "(0.10*a)/(b + c)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Plain(c.value), c.text) << c.what;
}

// Doubles are exact binary fractions: the reduced coefficients are the exact quotients.
TEST(LowestTerms, CoefficientsStayExact) {
    const RationalExpression a = Var("a"), b = Var("b");
    RationalExpression tenth = (a * 0.1 + b * 0.1) / (a + b);
    double value = 0.0;
    ASSERT_TRUE(tenth.GetNumber(value));
    EXPECT_EQ(value, 0.1);
    RationalExpression third = (a + b) / (a * 3.0 + b * 3.0);
    ASSERT_TRUE(third.GetNumber(value));
    EXPECT_EQ(value, 1.0 / 3.0);
    // Tiny and huge coefficients on either side: 1e-300 (a + b) over 1e300 (a + b).
    RationalExpression extremes = (a * 1e-300 + b * 1e-300) / (a * 1e300 + b * 1e300);
    ASSERT_TRUE(extremes.GetNumber(value));
    EXPECT_EQ(value, 1e-300 / 1e300);
    // (x + 3^20)(x + 1) over (x + 1)(x + 2): a coefficient of 32 bits comes back whole.
    const double p = std::pow(3.0, 20.0);
    RationalExpression x = Var("x"), one(1.0), two(2.0);
    RationalExpression exact = ((x + RationalExpression(p)) * (x + one)) / ((x + one) * (x + two));
    EXPECT_EQ(Describe(exact), "3486784401 | 1:x / 2 | 1:x");
}

// The cancellation itself, on polynomials as the operations leave them.
TEST(LowestTerms, GuardedCasesLeaveBothUnchanged) {
    struct Row {
        const char* what;
        RationalExpression value;
        bool cancels;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"x^1024 - x^1023 over x - 1: within the bound",
         Make({{1, {{"x", 1024}}}, {-1, {{"x", 1023}}}}, {{1, {{"x", 1}}}, {-1, {}}}), true},
        {"x^1025 - x^1024 over x - 1: above it", Make({{1, {{"x", 1025}}}, {-1, {{"x", 1024}}}}, {{1, {{"x", 1}}}, {-1, {}}}),
         false},
        {"x^-1025 on one side, x on the other", Make({{1, {{"x", -1025}}}, {1, {}}}, {{1, {{"x", 1}}}, {1, {}}}),
         false},
        {"an infinite coefficient", Make({{infinity, {{"x", 1}}}, {infinity, {}}}, {{1, {{"x", 1}}}, {1, {}}}),
         false},
        {"a constant common factor", Make({{2, {{"x", 1}}}, {2, {}}}, {{4, {{"y", 1}}}, {4, {}}}), false},
    };
    for (const Row& row : rows) {
        Expression top, bottom;
        top.Assign(row.value.numerator);
        bottom.Assign(row.value.denominator);
        bool cancelled = !row.cancels;
        ASSERT_TRUE(ScalarAlgebra::CancelCommonFactors(top, bottom, &cancelled)) << row.what;
        EXPECT_EQ(cancelled, row.cancels) << row.what;
        if (!row.cancels) {
            EXPECT_TRUE(top.IsEqual(row.value.numerator)) << row.what;
            EXPECT_TRUE(bottom.IsEqual(row.value.denominator)) << row.what;
        } else {
            EXPECT_EQ(TestSupport::DescribeTerms(top), "1:x^1023") << row.what;
            EXPECT_TRUE(bottom.IsConstant(1.0)) << row.what;
        }
    }
}

void RandomPolynomial(Expression& e, std::mt19937& rng, int terms, int degree, int lowest) {
    static const char* const names[] = {"a", "b", "c"};
    for (int i = 0; i < terms; ++i) {
        Expression::Term t;
        t.coefficient = std::uniform_int_distribution<int>(-4, 4)(rng) / 2.0;
        for (const char* name : names) {
            int power = std::uniform_int_distribution<int>(lowest, degree)(rng);
            if (power != 0)
                t.InsertVariable(new Expression::Variable(name, power));
        }
        e.AddTerm(t);
    }
}

// A law on seeded random quotients p g / q g, with negative powers among them: the reduced quotient
// has the same value (n' d == n d' exactly: halves multiply exactly), is in normal form, and has
// nothing left to cancel.
TEST(LowestTerms, ReducedQuotientsKeepTheirValue) {
    int cancellations = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        Expression p, q, g, top, bottom;
        RandomPolynomial(p, rng, 3, 2, -1);
        RandomPolynomial(q, rng, 3, 2, -1);
        RandomPolynomial(g, rng, 2, 2, 0);
        top.AssignProduct(p, g);
        bottom.AssignProduct(q, g);
        if (bottom.terms.count < 2 || top.terms.count == 0)
            continue;
        Expression reducedTop, reducedBottom;
        reducedTop.Assign(top);
        reducedBottom.Assign(bottom);
        bool cancelled = false;
        ASSERT_TRUE(ScalarAlgebra::CancelCommonFactors(reducedTop, reducedBottom, &cancelled)) << "seed " << seed;
        EXPECT_TRUE(reducedTop.IsNormal() && reducedBottom.IsNormal()) << "seed " << seed;
        // Equal polynomials may hold terms of equal keys in another order: their difference is zero.
        Expression left, right, difference;
        left.AssignProduct(reducedTop, bottom);
        right.AssignProduct(top, reducedBottom);
        difference.AssignDifference(left, right);
        EXPECT_EQ(difference.terms.count, 0) << "seed " << seed;
        if (!cancelled)
            continue;
        ++cancellations;
        EXPECT_LE(reducedBottom.terms.count, bottom.terms.count) << "seed " << seed;
        EXPECT_GT(static_cast<const Expression::Term*>(reducedBottom.terms.head)->coefficient, 0.0) << "seed " << seed;
        bool again = true;
        ASSERT_TRUE(ScalarAlgebra::CancelCommonFactors(reducedTop, reducedBottom, &again)) << "seed " << seed;
        EXPECT_FALSE(again) << "seed " << seed;
    }
    // The law is not idle: g is found in most (49 of the 60; g may come out a constant, a coefficient
    // may be 0, a denominator may keep one term).
    EXPECT_GE(cancellations, 40);
}

// The work is charged to the call's budget: past its limit the cancellation stops and changes nothing.
TEST(LowestTerms, TheWorkBudgetStopsTheCancellation) {
    RationalExpression q = Make({{1, {{"x", 2}}}, {-1, {}}}, {{1, {{"x", 1}}}, {-1, {}}});
    Expression top, bottom;
    top.Assign(q.numerator);
    bottom.Assign(q.denominator);
    WorkBudget::Begin(2, WorkBudget::kUnlimited);
    EXPECT_FALSE(ScalarAlgebra::CancelCommonFactors(top, bottom));
    EXPECT_EQ(WorkBudget::Stopped(), WorkBudget::STEP_LIMIT);
    WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
    EXPECT_TRUE(top.IsEqual(q.numerator));
    EXPECT_TRUE(bottom.IsEqual(q.denominator));
    EXPECT_TRUE(ScalarAlgebra::CancelCommonFactors(top, bottom));
    EXPECT_EQ(TestSupport::DescribeTerms(top), "1 | 1:x");
    EXPECT_TRUE(bottom.IsConstant(1.0));
}

// A block FLINT or GMP cannot have is std::bad_alloc out of the cancellation, for every block in turn:
// the operands are unchanged, nothing FLINT made stays held, and the next cancellation works.
TEST(LowestTerms, ARefusedBlockOfFlintIsBadAllocAndChangesNothing) {
    using ScalarAlgebra::PolynomialMemory;
    // (x^3 y - y)(a + b) over (x - 1)(a + b) y: the divisor has several terms in three variables.
    RationalExpression q = Make({{1, {{"a", 1}, {"x", 3}, {"y", 1}}}, {1, {{"b", 1}, {"x", 3}, {"y", 1}}},
                                 {-1, {{"a", 1}, {"y", 1}}}, {-1, {{"b", 1}, {"y", 1}}}},
                                {{1, {{"a", 1}, {"x", 1}, {"y", 1}}}, {1, {{"b", 1}, {"x", 1}, {"y", 1}}},
                                 {-1, {{"a", 1}, {"y", 1}}}, {-1, {{"b", 1}, {"y", 1}}}});
    Expression reducedTop, reducedBottom;
    reducedTop.Assign(q.numerator);
    reducedBottom.Assign(q.denominator);
    bool cancelled = false;
    ASSERT_TRUE(ScalarAlgebra::CancelCommonFactors(reducedTop, reducedBottom, &cancelled));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(TestSupport::DescribeTerms(reducedTop), "1 | 1:x | 1:x^2");
    EXPECT_TRUE(reducedBottom.IsConstant(1.0));
    long failures = 0;
    for (long n = 1;; ++n) {
        Expression top, bottom;
        top.Assign(q.numerator);
        bottom.Assign(q.denominator);
        PolynomialMemory::FailBlockAt(n);
        bool threw = false, done = false;
        try {
            done = ScalarAlgebra::CancelCommonFactors(top, bottom);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const long asked = PolynomialMemory::BlocksAsked();
        PolynomialMemory::FailBlockAt(0);
        if (asked < n) {
            EXPECT_FALSE(threw);
            EXPECT_TRUE(done);
            EXPECT_TRUE(top.IsEqual(reducedTop) && bottom.IsEqual(reducedBottom));
            break;
        }
        ++failures;
        EXPECT_TRUE(threw) << "block " << n;
        EXPECT_TRUE(top.IsEqual(q.numerator) && bottom.IsEqual(q.denominator)) << "block " << n;
        EXPECT_EQ(PolynomialMemory::BlocksHeld(), 0) << "block " << n;
        Expression top2, bottom2;
        top2.Assign(q.numerator);
        bottom2.Assign(q.denominator);
        EXPECT_TRUE(ScalarAlgebra::CancelCommonFactors(top2, bottom2)) << "after block " << n;
        EXPECT_TRUE(top2.IsEqual(reducedTop) && bottom2.IsEqual(reducedBottom)) << "after block " << n;
        if (HasFailure())
            break;
    }
    EXPECT_GT(failures, 10);
}

// Invert, numbers and polynomials keep their forms: nothing to cancel over a constant.
TEST(LowestTerms, ConstantDenominatorsAreLeftAlone) {
    RationalExpression half(2.0);
    ASSERT_TRUE(half.Invert());
    EXPECT_EQ(Describe(half), "1 / 2");
    ASSERT_TRUE(half.CancelCommonFactors());
    EXPECT_EQ(Describe(half), "1 / 2");
    RationalExpression p = Var("x") * Var("x") + RationalExpression(1.0);
    ASSERT_TRUE(p.Normalize());
    EXPECT_EQ(Describe(p), "1 | 1:x^2 / 1");
}

// Whether a result searches for a common factor is decided on the operands as given, also when one of
// them is the result itself. The quotient below holds the factor x + 1 on both sides, as rounding can
// leave one that an earlier search did not see; a number or a polynomial over 1 brings no factor, so
// with either the search is skipped, whichever object the result is written to.
TEST(LowestTerms, AnOperandThatIsTheResultDecidesAsAnotherObjectWould) {
    const RationalExpression q = Make({{1, {{"x", 2}}}, {2, {{"x", 1}}}, {1, {}}}, {{1, {{"x", 2}}}, {3, {{"x", 1}}}, {2, {}}});
    const RationalExpression minusOne(-1.0), x = Var("x");
    using Op = bool (RationalExpression::*)(const RationalExpression&, const RationalExpression&);
    const struct {
        const char* what;
        Op op;
        const RationalExpression& plain;
    } rows[] = {
        {"a number times the quotient", &RationalExpression::AssignProduct, minusOne},
        {"a number over the quotient", &RationalExpression::AssignQuotient, minusOne},
        {"a polynomial over 1 plus the quotient", &RationalExpression::AssignSum, x},
    };
    for (const auto& row : rows) {
        RationalExpression apart;
        ASSERT_TRUE((apart.*row.op)(row.plain, q)) << row.what;
        RationalExpression first(row.plain);
        ASSERT_TRUE((first.*row.op)(first, q)) << row.what;
        EXPECT_EQ(Describe(first), Describe(apart)) << row.what << ", the result is the first operand";
        RationalExpression second(q);
        ASSERT_TRUE((second.*row.op)(row.plain, second)) << row.what;
        EXPECT_EQ(Describe(second), Describe(apart)) << row.what << ", the result is the second operand";
    }
}

}  // namespace
