// Unit tests of the renderings of scalars: plain, LaTeX and sort-key texts of variables, terms,
// polynomials and quotients, the parentheses hint, bad modes and buffers too small for the text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/growing_text.h"
#include "scalar/rational_expression.h"
#include "support/scalar_text.h"

using ScalarAlgebra::Expression;
using ScalarAlgebra::PrintMode;
using ScalarAlgebra::RationalExpression;
using TestSupport::Factor;
using TestSupport::Fill;
using TestSupport::Make;
using TestSupport::TermSpec;

namespace {

// Prints into a zeroed heap buffer and returns a copy of the text up to its terminator. A refused
// print gives "<failed>", which no row of the table expects, so a refusal shows up as a plain
// mismatch. needsParentheses is passed straight through and may be null when the caller does not
// want the hint.
std::string Render(const RationalExpression& r, PrintMode mode, bool* needsParentheses = nullptr) {
    std::vector<char> buffer(ScalarAlgebra::kPrintBufferSize);
    if (!r.Print(buffer.data(), static_cast<int>(buffer.size()), mode, needsParentheses))
        return "<failed>";
    return buffer.data();
}

// The counterpart of Render for texts that may outgrow its fixed buffer. The returned string is
// built from c_str() before the local text is destroyed, so nothing points into freed storage.
std::string RenderGrowing(const RationalExpression& r, PrintMode mode) {
    Utilities::GrowingText text;
    if (!r.Print(text, mode))
        return "<failed>";
    return text.c_str();
}

struct PrintCase {
    const char* what;
    RationalExpression value;
    // Coefficients carry two decimals, so 1/3 gives "0.33". A coefficient of 1 before a variable
    // is dropped and -1 leaves only its sign. Negative exponents stand in parentheses, as in
    // "x^(-2)".
    const char* plain;
    // Coefficients lose their trailing zeros here (2.50 becomes "2.5"). A name longer than one
    // character is split into its first character and a subscript with the rest, so "alpha" gives
    // "a_{lpha}".
    const char* latex;
    // Names only, without coefficients or exponents: x, -x and -x^-2 all give "x", and 2x^2y gives
    // "xy". A constant term adds no text of its own but the joining " + " is still written, which
    // is why 1 - 2x + 3x^2 gives " + x + x". Quotients give an empty text, while a plain zero
    // gives "0".
    const char* sortKey;
};

// Each value is a list of numerator terms, a coefficient with its (name, exponent) factors, and
// optionally a list of denominator terms. Terms need not be given in printed order: 1, 3x^2, -2x
// prints as "1.00 + -2.00*x + 3.00*x^2". A constant denominator of 2 is not divided into the
// numerator, so one half held that way still prints as a fraction.
std::vector<PrintCase> Cases() {
    return {
        {"zero", Make({}), "0", "0", "0"},
        {"zero over a two-term denominator", Make({}, {{1, {}}, {1, {{"x", 1}}}}), "(0)/(1.00 + x)",
         "\\frac{0}{1 + x}", ""},
        {"constant one", Make({{1, {}}}), "1.00", "1", ""},
        {"constant minus one", Make({{-1, {}}}), "-1.00", "-1", ""},
        {"constant 100 keeps the zeros before the point", Make({{100, {}}}), "100.00", "100", ""},
        {"constant 0.5", Make({{0.5, {}}}), "0.50", "0.5", ""},
        {"constant -0.5", Make({{-0.5, {}}}), "-0.50", "-0.5", ""},
        {"a third is rounded in plain text only", Make({{1.0 / 3.0, {}}}), "0.33", "0.333333", ""},
        {"two and a half", Make({{2.5, {}}}), "2.50", "2.5", ""},
        {"unit coefficient is implied", Make({{1, {{"x", 1}}}}), "x", "x", "x"},
        {"minus one is a bare sign", Make({{-1, {{"x", 1}}}}), "-x", "-x", "x"},
        {"minus one before a power", Make({{-1, {{"x", -2}}}}), "-x^(-2)", "-x^{-2}", "x"},
        {"coefficient and two factors", Make({{2, {{"x", 2}, {"y", 1}}}}), "2.00*x^2*y", "2x^{2}y", "xy"},
        {"fractional coefficient, negative exponent", Make({{0.25, {{"x", -1}}}}), "0.25*x^(-1)",
         "0.25x^{-1}", "x"},
        {"negative fractional coefficient", Make({{-1.5, {{"a", 1}, {"b", 3}}}}), "-1.50*a*b^3", "-1.5ab^{3}",
         "ab"},
        {"long names", Make({{1, {{"alpha", 1}, {"x12", 3}}}}), "alpha*x12^3", "a_{lpha}x_{12}^{3}",
         "alphax12"},
        {"negative terms join with a plus", Make({{1, {{"x", 1}}}, {-1, {{"y", 1}}}}), "x + -y", "x + -y",
         "x + y"},
        {"constant with terms", Make({{1, {}}, {3, {{"x", 2}}}, {-2, {{"x", 1}}}}),
         "1.00 + -2.00*x + 3.00*x^2", "1 + -2x + 3x^{2}", " + x + x"},
        {"quotient of binomials", Make({{1, {{"x", 1}}}, {1, {}}}, {{1, {{"x", 1}}}, {-1, {}}}),
         "(1.00 + x)/(-1.00 + x)", "\\frac{1 + x}{-1 + x}", ""},
        {"one half held as a quotient", Make({{1, {}}}, {{2, {}}}), "(1.00)/(2.00)", "\\frac{1}{2}", ""},
        {"large coefficient", Make({{1e6, {{"t", 1}}}}), "1000000.00*t", "1000000t", "t"},
    };
}

TEST(ScalarPrinting, TableOfTexts) {
    for (const PrintCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(c.value, ScalarAlgebra::PRINT_PLAIN), c.plain);
        EXPECT_EQ(Render(c.value, ScalarAlgebra::PRINT_LATEX), c.latex);
        EXPECT_EQ(Render(c.value, ScalarAlgebra::PRINT_SORT_KEY), c.sortKey);
    }
}

TEST(ScalarPrinting, VariableExponents) {
    struct Row {
        int exponent;
        const char* plain;
        const char* latex;
    };
    // The exponent 0 separates the modes: plain text reduces the variable to "1", while LaTeX
    // keeps the name and writes "^{0}". The exponent 1 is written in neither.
    const Row rows[] = {
        {1, "x12", "x_{12}"},
        {2, "x12^2", "x_{12}^{2}"},
        {0, "1", "x_{12}^{0}"},
        {-1, "x12^(-1)", "x_{12}^{-1}"},
        {-7, "x12^(-7)", "x_{12}^{-7}"},
    };
    // One buffer serves every row and mode, so each Print has to start at its beginning and
    // terminate its own text; leftovers of a longer text would break the comparisons.
    char buffer[64];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exponent);
        Expression::Variable v("x12", row.exponent);
        ASSERT_TRUE(v.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_PLAIN));
        EXPECT_STREQ(buffer, row.plain);
        ASSERT_TRUE(v.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_LATEX));
        EXPECT_STREQ(buffer, row.latex);
        ASSERT_TRUE(v.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_SORT_KEY));
        EXPECT_STREQ(buffer, "x12");
    }
    // A name of one character gets no subscript braces.
    Expression::Variable one("x", 3);
    ASSERT_TRUE(one.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_LATEX));
    EXPECT_STREQ(buffer, "x^{3}");
}

// The hint tells a caller that the text is a bare sum, to be enclosed before it is used as a
// factor. It takes both a numerator of several terms and a denominator of 1: 1 + x over 2 prints
// as "(1.00 + x)/(2.00)", which already encloses the sum.
TEST(ScalarPrinting, NeedsParenthesesOnlyForASumPrintedAlone) {
    struct Row {
        const char* what;
        RationalExpression value;
        bool expected;
    };
    const Row rows[] = {
        {"1 + x over 1", Make({{1, {}}, {1, {{"x", 1}}}}), true},
        {"x over 1", Make({{1, {{"x", 1}}}}), false},
        {"zero", Make({}), false},
        {"a sum printed as a fraction", Make({{1, {}}, {1, {{"x", 1}}}}, {{1, {{"y", 1}}}, {1, {}}}), false},
        {"a sum over 2", Make({{1, {}}, {1, {{"x", 1}}}}, {{2, {}}}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (PrintMode mode : {ScalarAlgebra::PRINT_PLAIN, ScalarAlgebra::PRINT_LATEX}) {
            bool needsParentheses = !row.expected;  // the call must overwrite a stale answer
            EXPECT_NE(Render(row.value, mode, &needsParentheses), "<failed>");
            EXPECT_EQ(needsParentheses, row.expected);
        }
    }
}

TEST(ScalarPrinting, UnknownModeFailsAtEveryLevel) {
    // The number must name no existing mode. Should a mode with the value 3 be added, this test
    // and the end of GrowingTextsEqualTheFixedOnes need another one.
    const auto mode = static_cast<PrintMode>(3);
    char buffer[64];
    Expression::Variable v("x", 1);
    EXPECT_FALSE(v.Print(buffer, sizeof buffer, mode));
    RationalExpression withVariable = Make({{2, {{"x", 1}}}});
    // The cast is unchecked and relies on the list holding Term items. The pointer leads into
    // withVariable, which therefore has to be a named object that outlives it.
    auto* term = static_cast<const Expression::Term*>(withVariable.numerator.terms.head);
    EXPECT_FALSE(term->Print(buffer, sizeof buffer, mode));
    // A constant term and the zero expression have no variable to fail on, yet the mode is still wrong.
    RationalExpression constant = Make({{2, {}}});
    EXPECT_FALSE(static_cast<const Expression::Term*>(constant.numerator.terms.head)
                     ->Print(buffer, sizeof buffer, mode));
    EXPECT_FALSE(Make({}).numerator.Print(buffer, sizeof buffer, mode));
    // With a valid mode this sum would set the hint to true. Starting from true shows that the
    // failing call itself resets it to false.
    bool needsParentheses = true;
    EXPECT_FALSE(Make({{1, {}}, {1, {{"x", 1}}}}).Print(buffer, sizeof buffer, mode, &needsParentheses));
    EXPECT_FALSE(needsParentheses);
    EXPECT_FALSE(Make({{1, {}}}, {{1, {{"x", 1}}}, {1, {}}}).Print(buffer, sizeof buffer, mode));
}

// Every text of the table fits a buffer of exactly its length plus the terminator and is refused by
// one byte less; the refused rendering writes nothing past the buffer (heap buffers of the exact size
// let the address sanitizer see any stray byte) and leaves it terminated.
TEST(ScalarPrinting, TextsLongerThanTheBufferAreRefused) {
    for (const PrintCase& c : Cases()) {
        for (PrintMode mode :
             {ScalarAlgebra::PRINT_SORT_KEY, ScalarAlgebra::PRINT_PLAIN, ScalarAlgebra::PRINT_LATEX}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            std::string full = Render(c.value, mode);
            // One byte more than the characters, for the terminator: "x" needs 2 bytes and an
            // empty sort key needs 1.
            int fit = static_cast<int>(full.size()) + 1;
            std::unique_ptr<char[]> exact(new char[fit]);
            ASSERT_TRUE(c.value.Print(exact.get(), fit, mode));
            EXPECT_EQ(std::string(exact.get()), full);
            // An empty text would leave a shorter buffer of zero bytes, with no room for the
            // terminator that the check below reads.
            if (full.empty())
                continue;
            std::unique_ptr<char[]> shorter(new char[fit - 1]);
            EXPECT_FALSE(c.value.Print(shorter.get(), fit - 1, mode));
            // new char[] leaves the bytes uninitialized, so a terminator found inside the buffer
            // was written by the refused Print.
            EXPECT_LT(std::strlen(shorter.get()), static_cast<std::size_t>(fit - 1));
        }
    }
}

TEST(ScalarPrinting, ShortBuffersAtTheLowerLevels) {
    RationalExpression r = Make({{2, {{"x", 2}, {"y", 1}}}, {1, {}}});
    char buffer[32];
    // "1.00 + 2.00*x^2*y" is 17 characters.
    EXPECT_TRUE(r.numerator.Print(buffer, 18, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_STREQ(buffer, "1.00 + 2.00*x^2*y");
    // The successful print above put its terminator at index 17. Refilling the buffer makes a
    // write at that index, the first beyond the 17 bytes granted below, visible.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(r.numerator.Print(buffer, 17, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_EQ(buffer[17], '#');
    // The terms accepted before the term that did not fit stay, terminated.
    EXPECT_STREQ(buffer, "1.00 + ");
    // "x^12" has 4 characters and needs 5 bytes. Unlike a polynomial, which keeps its accepted
    // terms, a variable that does not fit leaves no part of itself behind.
    Expression::Variable v("x", 12);
    EXPECT_FALSE(v.Print(buffer, 4, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_STREQ(buffer, "");
    // With size 0 there is no room even for a terminator, so the call can only refuse; a null
    // buffer is refused whatever size is claimed.
    EXPECT_FALSE(v.Print(buffer, 0, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_FALSE(v.Print(nullptr, 16, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_FALSE(r.Print(nullptr, 16, ScalarAlgebra::PRINT_PLAIN));
}

// No work buffer limits a text: a numerator or a LaTeX name beyond the former 16384-byte work buffer
// and 8192-byte name buffer prints whole into a caller's buffer that holds it, and into a growing text.
TEST(ScalarPrinting, NoWorkBufferLimits) {
    // With its terminator this name is one byte too long for the buffer Render uses, hence the
    // larger buffer and RenderGrowing below.
    std::string longName(ScalarAlgebra::kPrintBufferSize, 'v');
    RationalExpression r;
    r.numerator.AssignVariable(longName.c_str());
    std::vector<char> big(3 * ScalarAlgebra::kPrintBufferSize);
    const int bigSize = static_cast<int>(big.size());
    EXPECT_TRUE(r.numerator.Print(big.data(), bigSize, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_EQ(std::string(big.data()), longName);
    EXPECT_TRUE(r.Print(big.data(), bigSize, ScalarAlgebra::PRINT_PLAIN));
    EXPECT_EQ(std::string(big.data()), longName);
    EXPECT_EQ(RenderGrowing(r, ScalarAlgebra::PRINT_PLAIN), longName);
    RationalExpression quotient = Make({{1, {{longName.c_str(), 1}}}}, {{1, {}}, {1, {{"x", 1}}}});
    EXPECT_EQ(RenderGrowing(quotient, ScalarAlgebra::PRINT_LATEX), "\\frac{v_{" + longName.substr(1) + "}}{1 + x}");

    // The subscript form adds three characters, "_{" and "}". A name of 8188 thus needs 8191
    // characters plus the terminator, exactly 8192 bytes, and 8189 is the first length beyond
    // that.
    for (std::size_t length : {std::size_t{8188}, std::size_t{8189}, std::size_t{20000}}) {
        std::string name(length, 'w');
        Expression::Variable v(name.c_str(), 1);
        std::string latex = "w_{" + name.substr(1) + "}";
        EXPECT_TRUE(v.Print(big.data(), bigSize, ScalarAlgebra::PRINT_LATEX)) << length;
        EXPECT_EQ(std::string(big.data()), latex) << length;
        // One byte short of the terminator is refused.
        std::vector<char> exact(latex.size());
        EXPECT_FALSE(v.Print(exact.data(), static_cast<int>(exact.size()), ScalarAlgebra::PRINT_LATEX));
        Expression::Variable squared(name.c_str(), 2);
        EXPECT_TRUE(squared.Print(big.data(), bigSize, ScalarAlgebra::PRINT_LATEX)) << length;
        EXPECT_EQ(std::string(big.data()), latex + "^{2}") << length;
    }
}

// The growing text holds exactly the fixed-buffer text of every case, appended after what it held.
TEST(ScalarPrinting, GrowingTextsEqualTheFixedOnes) {
    for (const PrintCase& c : Cases()) {
        for (PrintMode mode :
             {ScalarAlgebra::PRINT_SORT_KEY, ScalarAlgebra::PRINT_PLAIN, ScalarAlgebra::PRINT_LATEX}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            // The two flags start with opposite values, so the comparison below fails if neither
            // call writes its flag.
            bool fixedParentheses = false, growingParentheses = true;
            std::string fixed = Render(c.value, mode, &fixedParentheses);
            Utilities::GrowingText text;
            // Text already present shows that Print appends and does not start over.
            ASSERT_TRUE(text.Append("before|"));
            ASSERT_TRUE(c.value.Print(text, mode, &growingParentheses));
            EXPECT_EQ(std::string(text.c_str()), "before|" + fixed);
            EXPECT_EQ(growingParentheses, fixedParentheses);
            // The numerator is also compared by itself, since for a quotient its text differs from
            // that of the whole expression.
            Utilities::GrowingText numerator;
            ASSERT_TRUE(c.value.numerator.Print(numerator, mode));
            std::vector<char> buffer(ScalarAlgebra::kPrintBufferSize);
            ASSERT_TRUE(c.value.numerator.Print(buffer.data(), static_cast<int>(buffer.size()), mode));
            EXPECT_EQ(std::string(numerator.c_str()), std::string(buffer.data()));
        }
    }
    // An unknown mode fails and leaves the text as it was.
    Utilities::GrowingText text;
    // Checked once after both failing calls, so neither may leave a partial text behind. This is
    // stricter than the fixed buffer, where a polynomial that runs out of room keeps its earlier
    // terms.
    ASSERT_TRUE(text.Append("kept"));
    const auto bad = static_cast<PrintMode>(3);
    EXPECT_FALSE(Make({{2, {{"x", 1}}}}).Print(text, bad));
    EXPECT_FALSE(Make({{2, {{"x", 1}}}}).numerator.Print(text, bad));
    EXPECT_STREQ(text.c_str(), "kept");
}

}  // namespace
