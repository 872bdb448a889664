// Unit tests of the texts of blades and multivectors (plain, LaTeX, sort key), of buffers too small for
// them, and of the coefficient-wise derivative, antiderivative and substitution of values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "containers/growing_text.h"
#include "geometry/sum_of_blades.h"
#include "support/scalar_text.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::PrintMode;
using ScalarAlgebra::RationalExpression;
using TestSupport::Var;

namespace {

// A vector whose LaTeX name differs from its name, so that the texts show which one was used.
class NamedVector : public GeometricAlgebra::Vector {
  public:
    NamedVector(std::string name, std::string latexName)
        : name_(std::move(name)), latex_(std::move(latexName)) {}
    // The copy carries both names, so a cloned vector prints in every mode as its source does.
    Utilities::List::Item* Clone() const override { return new NamedVector(name_, latex_); }
    GeometricAlgebra::Vector* Bar(RationalExpression&) const override { return nullptr; }
    // Each pair of these vectors, a vector with itself included, has inner product 0.
    double InnerProduct(const GeometricAlgebra::Vector&) const override { return 0.0; }
    const char* Name() const override { return name_.c_str(); }
    const char* LatexName() const override { return latex_.c_str(); }

  private:
    std::string name_;
    std::string latex_;
};

// Names outside the table serve as their own LaTeX name, so generated names such as
// basis_vector_01 need no entry.
std::string LatexOf(const std::string& name) {
    static const std::map<std::string, std::string> names = {
        {"e1", "e_1"}, {"e2", "e_2"}, {"e3", "e_3"}, {"no", "o"}, {"ni", "\\infty"}};
    auto it = names.find(name);
    return it == names.end() ? name : it->second;
}

// Adds c * v1 ^ v2 ^ ... with the vectors in the given order (canonicalized by the blade).
void Add(SumOfBlades& m, const RationalExpression& c, const std::vector<std::string>& names) {
    // ASSERT_TRUE returns from the enclosing function, so Add has to stay void. A failed assertion
    // ends this helper only: the calling test goes on with a sum that lacks the blade.
    Utilities::List vectors;
    // Inserting after the tail keeps the order of names, which decides the sign: {"e2", "e1"} with
    // -3 takes one swap and becomes 3 e1^e2. An empty names leaves the list empty and gives a
    // scalar blade.
    for (const std::string& n : names) vectors.InsertAfter(new NamedVector(n, LatexOf(n)), vectors.tail);
    Blade b;
    ASSERT_TRUE(b.AssignVectors(vectors, c));
    ASSERT_TRUE(m.AddBlade(b));
}

// Gives the text of m, or "<failed>" when Print refuses, so that a test can expect a refusal by
// comparing strings. The heap buffer has exactly bufferSize bytes.
std::string Render(const SumOfBlades& m, PrintMode mode, int bufferSize = ScalarAlgebra::kPrintBufferSize) {
    std::unique_ptr<char[]> buffer(new char[bufferSize]);
    if (!m.Print(buffer.get(), bufferSize, mode))
        return "<failed>";
    // The characters are copied into the returned string before the buffer is freed.
    return buffer.get();
}

std::string RenderGrowing(const SumOfBlades& m, PrintMode mode) {
    Utilities::GrowingText text;
    if (!m.Print(text, mode))
        return "<failed>";
    return text.c_str();
}

// One sum and its text in each of the three modes. build expects an empty sum, so every use starts
// from a fresh one. The sort key leaves coefficients out: a scalar blade contributes no characters
// to it, while a sum without blades gives "0" in all three modes.
struct PrintCase {
    const char* what;
    std::function<void(SumOfBlades&)> build;
    const char* plain;
    const char* latex;
    const char* sortKey;
};

// The table is built at the first call and shared by the tests that walk through it, so a case
// added here is also tried with tight buffers and growing texts.
const std::vector<PrintCase>& Cases() {
    static const std::vector<PrintCase> cases = {
        {"the empty multivector", [](SumOfBlades&) {}, "0", "0", "0"},
        {"the number 0, a scalar blade with coefficient 0", [](SumOfBlades& m) { m.AssignNumber(0.0); }, "0",
         "0", ""},
        {"a number", [](SumOfBlades& m) { m.AssignNumber(2.5); }, "2.50", "2.5", ""},
        {"the scalar 1 prints its coefficient", [](SumOfBlades& m) { m.AssignNumber(1.0); }, "1.00", "1", ""},
        {"the scalar -1 prints its coefficient", [](SumOfBlades& m) { m.AssignNumber(-1.0); }, "-1.00", "-1",
         ""},
        {"a variable", [](SumOfBlades& m) { m.AssignVariable("x"); }, "x", "x", ""},
        {"a scalar sum has no parentheses", [](SumOfBlades& m) { m.AssignScalar(Var("x") + 1.0); },
         "1.00 + x", "1 + x", ""},
        {"-3 e2^e1 is held as 3 e1^e2",
         [](SumOfBlades& m) {
             // Sorting e2, e1 takes one swap, which turns the coefficient -3 into 3.
             Add(m, -3.0, {"e2", "e1"});
         },
         "3.00*e1^e2", "3e_1\\wedge e_2", "e1^e2"},
        {"-3 e1^e2",
         [](SumOfBlades& m) {
             Add(m, -3.0, {"e1", "e2"});
         },
         "-3.00*e1^e2", "-3e_1\\wedge e_2", "e1^e2"},
        {"coefficient 1 is implied",
         [](SumOfBlades& m) {
             Add(m, 1.0, {"e1", "e2"});
         },
         "e1^e2", "e_1\\wedge e_2", "e1^e2"},
        {"coefficient -1 is a bare sign",
         [](SumOfBlades& m) {
             Add(m, -1.0, {"e1", "e2"});
         },
         "-e1^e2", "-e_1\\wedge e_2", "e1^e2"},
        {"-ni^no",
         [](SumOfBlades& m) {
             // ni sorts before no, so there is no swap and the sign stays.
             Add(m, -1.0, {"ni", "no"});
         },
         "-ni^no", "-\\infty\\wedge o", "ni^no"},
        {"a sum before a vector is parenthesised", [](SumOfBlades& m) { Add(m, Var("x") + 1.0, {"e1"}); },
         "(1.00 + x)*e1", "\\left(1 + x\\right)e_1", "e1"},
        {"a single symbolic term is not", [](SumOfBlades& m) { Add(m, Var("x") * 2.0, {"e3"}); }, "2.00*x*e3",
         "2xe_3", "e3"},
        {"a fraction before a vector is not",
         [](SumOfBlades& m) { Add(m, Var("x") / (Var("x") + 1.0), {"e1"}); }, "(x)/(1.00 + x)*e1",
         "\\frac{x}{1 + x}e_1", "e1"},
        {"a fractional coefficient",
         [](SumOfBlades& m) {
             Add(m, 0.5, {"e1", "e2", "e3"});
         },
         "0.50*e1^e2^e3", "0.5e_1\\wedge e_2\\wedge e_3", "e1^e2^e3"},
        {"blades in sort-key order",
         [](SumOfBlades& m) {
             // The blades are added out of order on purpose. Their keys sort as "", "e1", "e1^e2",
             // "e2", a prefix before the longer key, and the scalar's empty key leaves the
             // sort-key text starting with " + ".
             Add(m, 1.0, {"e2"});
             Add(m, 1.0, {"e1", "e2"});
             Add(m, 1.0, {});
             Add(m, 1.0, {"e1"});
         },
         "1.00 + e1 + e1^e2 + e2", "1 + e_1 + e_1\\wedge e_2 + e_2", " + e1 + e1^e2 + e2"},
        {"a difference shows as a negative blade",
         [](SumOfBlades& m) {
             // The separator stays " + " whatever the sign, so the minus belongs to the second
             // blade's own text. The sort key shows neither.
             Add(m, 1.0, {"e1"});
             Add(m, -1.0, {"e2"});
         },
         "e1 + -e2", "e_1 + -e_2", "e1 + e2"},
    };
    return cases;
}

TEST(MultivectorPrinting, TableOfTexts) {
    for (const PrintCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        SumOfBlades m;
        c.build(m);
        EXPECT_EQ(Render(m, ScalarAlgebra::PRINT_PLAIN), c.plain);
        EXPECT_EQ(Render(m, ScalarAlgebra::PRINT_LATEX), c.latex);
        EXPECT_EQ(Render(m, ScalarAlgebra::PRINT_SORT_KEY), c.sortKey);
    }
}

TEST(MultivectorPrinting, UnknownModeFails) {
    // The value 3 stands for a mode other than the three that the table covers.
    const auto mode = static_cast<PrintMode>(3);
    // The empty sum and the scalar have texts of their own kind ("0", or a bare coefficient), so
    // each must reject the mode as well as a blade with a vector.
    SumOfBlades empty, vectorOnly, scalar;
    Add(vectorOnly, 1.0, {"e1"});
    scalar.AssignNumber(2.0);
    char buffer[64];
    EXPECT_FALSE(empty.Print(buffer, sizeof buffer, mode));
    EXPECT_FALSE(vectorOnly.Print(buffer, sizeof buffer, mode));
    EXPECT_FALSE(scalar.Print(buffer, sizeof buffer, mode));
    EXPECT_FALSE(static_cast<const Blade*>(vectorOnly.blades.head)->Print(buffer, sizeof buffer, mode));
}

// Every text of the table fits a buffer of its length plus the terminator and is refused by one byte
// less, without a byte written past the buffer (exact heap buffers let the address sanitizer see it).
TEST(MultivectorPrinting, TextsLongerThanTheBufferAreRefused) {
    for (const PrintCase& c : Cases()) {
        SumOfBlades m;
        c.build(m);
        for (PrintMode mode :
             {ScalarAlgebra::PRINT_SORT_KEY, ScalarAlgebra::PRINT_PLAIN, ScalarAlgebra::PRINT_LATEX}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            std::string full = Render(m, mode);
            // One byte more than the text for the terminator: "e1^e2" has 5 characters, fits in 6
            // bytes and is refused with 5.
            int fit = static_cast<int>(full.size()) + 1;
            EXPECT_EQ(Render(m, mode, fit), full);
            // An empty text already fits in one byte. One byte less would be a buffer of size 0,
            // in which strlen below could find no terminator.
            if (full.empty())
                continue;
            std::unique_ptr<char[]> shorter(new char[fit - 1]);
            EXPECT_FALSE(m.Print(shorter.get(), fit - 1, mode));
            // Even a refused print must leave a terminated string inside the buffer. For the text
            // "0" the shorter buffer has one byte, so that byte must be the terminator.
            EXPECT_LT(std::strlen(shorter.get()), static_cast<std::size_t>(fit - 1));
        }
    }
}

TEST(MultivectorPrinting, LongSumsAndNoWorkBufferLimits) {
    // Sixty blades of sixteen-character vectors make a plain text beyond 1024 characters.
    SumOfBlades many;
    // Counting down makes the sum sort each new blade to the front, and the two-digit padding
    // makes text order equal number order. The full text has 60 * 15 + 59 * 3 = 1077 characters.
    for (int i = 60; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "basis_vector_%02d", i);
        Add(many, 1.0, {name});
    }
    std::string full = Render(many, ScalarAlgebra::PRINT_PLAIN);
    ASSERT_GT(full.size(), 1024u);
    EXPECT_EQ(Render(many, ScalarAlgebra::PRINT_PLAIN, 1024), "<failed>");
    EXPECT_EQ(Render(many, ScalarAlgebra::PRINT_PLAIN, static_cast<int>(full.size()) + 1), full);
    EXPECT_EQ(full.substr(0, 37), "basis_vector_01 + basis_vector_02 + b");
    char tiny[4];
    // A size of 0 and a null buffer are refused rather than written to.
    EXPECT_FALSE(many.Print(tiny, 0, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_FALSE(many.Print(nullptr, 64, ScalarAlgebra::PRINT_PLAIN));

    // No work buffer limits a blade: one longer than the former 16384-byte work buffer prints whole
    // into a caller's buffer that holds it, and into a growing text.
    for (std::size_t length : {ScalarAlgebra::kPrintBufferSize - std::size_t{1}, std::size_t{ScalarAlgebra::kPrintBufferSize}, 3 * std::size_t{ScalarAlgebra::kPrintBufferSize}}) {
        SumOfBlades wide;
        std::string longName(length, 'v');
        Add(wide, 2.0, {longName});
        Add(wide, Var("x") + 1.0, {"e1"});
        // The e1 blade is added second but printed first, because "e1" sorts before a name of v's.
        std::string expected = "(1.00 + x)*e1 + 2.00*" + longName;
        EXPECT_EQ(Render(wide, ScalarAlgebra::PRINT_PLAIN, 4 * ScalarAlgebra::kPrintBufferSize), expected);
        EXPECT_EQ(RenderGrowing(wide, ScalarAlgebra::PRINT_PLAIN), expected);
        // A buffer of exactly the text's length has no room for the terminator.
        EXPECT_EQ(Render(wide, ScalarAlgebra::PRINT_PLAIN, static_cast<int>(expected.size())), "<failed>");
    }
}

// A growing text holds exactly the fixed-buffer text of every case, appended after what it held; a
// sum of 150 blades, past every former buffer, prints whole, each blade as it prints alone.
TEST(MultivectorPrinting, GrowingTexts) {
    for (const PrintCase& c : Cases()) {
        SumOfBlades m;
        c.build(m);
        for (PrintMode mode :
             {ScalarAlgebra::PRINT_SORT_KEY, ScalarAlgebra::PRINT_PLAIN, ScalarAlgebra::PRINT_LATEX}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            Utilities::GrowingText text;
            ASSERT_TRUE(text.Append("before|"));
            ASSERT_TRUE(m.Print(text, mode));
            EXPECT_EQ(std::string(text.c_str()), "before|" + Render(m, mode));
            // The empty sum has no head blade to print alone.
            if (m.blades.head) {
                Utilities::GrowingText blade;
                ASSERT_TRUE(static_cast<const Blade*>(m.blades.head)->Print(blade, mode));
                char buffer[256];
                ASSERT_TRUE(static_cast<const Blade*>(m.blades.head)->Print(buffer, sizeof buffer, mode));
                EXPECT_STREQ(blade.c_str(), buffer);
            }
        }
    }
    SumOfBlades many;
    std::string expected;
    // Counting starts at 2 because a coefficient of 1 is not written out: the term would read "a",
    // not "1.00*a", and the expected text built below would not match.
    for (int i = 2; i <= 151; ++i) {
        char name[512];
        // Each name has 1 + 4 + 300 = 305 characters, which fits the array. The four-digit padding
        // keeps the blades in counting order, the order in which expected is put together.
        std::snprintf(name, sizeof name, "v%04d%s", i, std::string(300, 'z').c_str());
        Add(many, Var("a") * static_cast<double>(i) + 1.0, {name});
        expected += (i > 2 ? " + " : "") + std::string("(1.00 + ") + std::to_string(i) + ".00*a)*" + name;
    }
    ASSERT_GT(expected.size(), 2u * ScalarAlgebra::kPrintBufferSize);
    std::string printed = RenderGrowing(many, ScalarAlgebra::PRINT_PLAIN);
    EXPECT_EQ(printed.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from dumping both texts of 48791 characters;
    // the first 200 are shown instead.
    EXPECT_TRUE(printed == expected) << printed.substr(0, 200);
    // An unknown mode fails and leaves the text as it was.
    Utilities::GrowingText text;
    ASSERT_TRUE(text.Append("kept"));
    EXPECT_FALSE(many.Print(text, static_cast<PrintMode>(3)));
    EXPECT_FALSE(static_cast<const Blade*>(many.blades.head)->Print(text, static_cast<PrintMode>(3)));
    EXPECT_STREQ(text.c_str(), "kept");
}

// Answers the values it was given; every other variable stays symbolic.
class TableEvaluator : public ScalarAlgebra::VariableEvaluator {
  public:
    explicit TableEvaluator(std::map<std::string, double> values) : values_(std::move(values)) {}
    // Returning false leaves value untouched and tells the caller that the variable has no number.
    bool GetVariableValue(const char* name, double& value) override {
        auto it = values_.find(name);
        if (it == values_.end())
            return false;
        value = it->second;
        return true;
    }

  private:
    std::map<std::string, double> values_;
};

std::string Plain(const SumOfBlades& m) {
    return Render(m, ScalarAlgebra::PRINT_PLAIN);
}

// Each test gets its own m and result, so the in-place operations on m don't reach the other
// tests.
class MultivectorCalculus : public ::testing::Test {
  protected:
    // x^2 e1 + y: the scalar first.
    void SetUp() override {
        // The e1 blade goes in first, yet the sum prints as "y + x^2*e1" since the scalar's empty
        // key sorts to the front.
        Add(m, Var("x") * Var("x"), {"e1"});
        Add(m, Var("y"), {});
        result.AssignNumber(7.0);  // a stale value that every operation must replace
    }
    SumOfBlades m, result;
};

TEST_F(MultivectorCalculus, DerivativeIsCoefficientWise) {
    ASSERT_EQ(Plain(m), "y + x^2*e1");
    // By x the scalar y gives 0 and its blade disappears, while x^2 becomes 2x. By y it is the
    // other way round: y gives 1 and the e1 blade goes.
    ASSERT_TRUE(result.AssignDerivative(m, "x"));
    EXPECT_EQ(Plain(result), "2.00*x*e1");
    EXPECT_TRUE(result.IsCanonical());
    ASSERT_TRUE(result.AssignDerivative(m, "y"));
    EXPECT_EQ(Plain(result), "1.00");
    SumOfBlades y;
    y.AssignVariable("y");
    // When every coefficient vanishes the result has no blades at all, rather than one blade with
    // coefficient 0.
    ASSERT_TRUE(result.AssignDerivative(y, "x"));
    EXPECT_EQ(result.blades.count, 0);
    // In place: the source is read before it is replaced.
    ASSERT_TRUE(m.AssignDerivative(m, "x"));
    EXPECT_EQ(Plain(m), "2.00*x*e1");
}

TEST_F(MultivectorCalculus, ZeroDerivativeOverADenominatorVanishes) {
    // y / (y + 1) e1 + x e2 by x: the quotient rule gives 0 over (1 + y)^2 for e1, which must not stay.
    SumOfBlades q;
    Add(q, Var("y") / (Var("y") + 1.0), {"e1"});
    Add(q, Var("x"), {"e2"});
    ASSERT_TRUE(result.AssignDerivative(q, "x"));
    EXPECT_EQ(Plain(result), "e2");
    // The quotient rule gives (1 + y - y) / (1 + y)^2 = 1 / (1 + 2y + y^2) for e1, and x e2
    // vanishes by y.
    ASSERT_TRUE(result.AssignDerivative(q, "y"));
    EXPECT_EQ(Plain(result), "(1.00)/(1.00 + y^2 + 2.00*y)*e1");
}

TEST_F(MultivectorCalculus, AntiDerivativeOnlyOfZero) {
    SumOfBlades e1;
    Add(e1, 1.0, {"e1"});
    // Even the constant coefficient 1 is refused, and the failure still empties result, which held
    // 7 from SetUp.
    EXPECT_FALSE(result.AssignAntiDerivative(e1, "x"));
    EXPECT_EQ(result.blades.count, 0);
    EXPECT_FALSE(result.AssignAntiDerivative(m, "x"));
    SumOfBlades empty, numberZero;
    numberZero.AssignNumber(0.0);
    // A stale number goes back in before each success, so that a count of 0 proves the call
    // replaced it.
    result.AssignNumber(7.0);
    EXPECT_TRUE(result.AssignAntiDerivative(empty, "x"));
    EXPECT_EQ(result.blades.count, 0);
    result.AssignNumber(7.0);
    // numberZero holds a scalar blade with coefficient 0, which counts as zero just like a sum
    // without blades.
    EXPECT_TRUE(result.AssignAntiDerivative(numberZero, "x"));
    EXPECT_EQ(result.blades.count, 0);
    EXPECT_FALSE(e1.AssignAntiDerivative(e1, "x"));
    EXPECT_TRUE(numberZero.AssignAntiDerivative(numberZero, "x"));
}

TEST_F(MultivectorCalculus, EvaluationSubstitutesInEveryCoefficient) {
    TableEvaluator x2({{"x", 2.0}});
    ASSERT_TRUE(result.AssignEvaluation(x2, m));
    EXPECT_EQ(Plain(result), "y + 4.00*e1");
    // With x = 0 the coefficient x^2 becomes 0 and the e1 blade is dropped, leaving only the
    // scalar y = 3.
    TableEvaluator x0({{"x", 0.0}, {"y", 3.0}});
    ASSERT_TRUE(result.AssignEvaluation(x0, m));
    EXPECT_EQ(Plain(result), "3.00");
    // Without any values the evaluation reproduces the source.
    TableEvaluator none({});
    ASSERT_TRUE(result.AssignEvaluation(none, m));
    EXPECT_EQ(Plain(result), "y + x^2*e1");
    // Source and target may be the same sum here too.
    ASSERT_TRUE(m.AssignEvaluation(x2, m));
    EXPECT_EQ(Plain(m), "y + 4.00*e1");
}

TEST_F(MultivectorCalculus, EvaluationDropsZerosAndRefusesZeroDenominators) {
    SumOfBlades q;
    Add(q, Var("x") / (Var("y") + 1.0), {"e1"});
    Add(q, 1.0, {"e2"});
    TableEvaluator x0({{"x", 0.0}});
    // The numerator becomes 0 while the denominator 1 + y is still symbolic; the e1 blade must go
    // all the same.
    ASSERT_TRUE(result.AssignEvaluation(x0, q));
    EXPECT_EQ(Plain(result), "e2");
    TableEvaluator y1({{"y", 1.0}});
    ASSERT_TRUE(result.AssignEvaluation(y1, q));
    // The denominator becomes 1 + 1 = 2 and stays a denominator: the quotient is not folded into
    // 0.50*x.
    EXPECT_EQ(Plain(result), "(x)/(2.00)*e1 + e2");
    TableEvaluator yMinus1({{"y", -1.0}});
    // With y = -1 the denominator 1 + y is 0, so the whole evaluation fails although the e2 blade
    // has no such problem.
    EXPECT_FALSE(result.AssignEvaluation(yMinus1, q));
}

}  // namespace
