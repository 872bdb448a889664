// Plain, LaTeX and sort-key renderings of variables, terms, polynomials and their quotients, into a
// caller's fixed buffer or a growing text of any length; arithmetic and calculus live elsewhere.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "containers/bounded_text.h"
#include "containers/growing_text.h"
#include "scalar/expression.h"
#include "scalar/rational_expression.h"

namespace ScalarAlgebra {

using Utilities::BoundedText;
using Utilities::GrowingText;
using Utilities::List;

namespace {

bool IsKnownMode(PrintMode mode) {
    return mode == PRINT_SORT_KEY || mode == PRINT_PLAIN || mode == PRINT_LATEX;
}

PrintOptions printOptions;

// The shortest of 15, 16 or 17 significant digits that reads back as the same double, always in
// positional notation (the expression language reads no exponents): 1e-05 is written 0.00001.
bool FormatExactNumber(double value, char* out, int outSize) {
    int magnitude = value == 0.0 || !std::isfinite(value) ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    for (int precision = 15; precision <= 17; ++precision) {
        int decimals = precision - 1 - magnitude;
        decimals = decimals < 0 ? 0 : (decimals > 340 ? 340 : decimals);
        int written = std::snprintf(out, static_cast<std::size_t>(outSize), "%.*f", decimals, value);
        if (written < 0 || written >= outSize)
            return false;
        if (std::strtod(out, nullptr) == value)
            break;
    }
    // Trailing zeros of the fraction, then a trailing point, say nothing.
    if (std::strchr(out, '.') != nullptr) {
        std::size_t n = std::strlen(out);
        while (n > 0 && out[n - 1] == '0') out[--n] = '\0';
        if (n > 0 && out[n - 1] == '.')
            out[--n] = '\0';
    }
    return true;
}

// "%1.2f" in plain text; "%f" in LaTeX without the trailing zeros of its fraction and then without a
// trailing point, so 2 prints 2 and 100 keeps its zeros in front of the point. Chosen decimals replace
// both defaults (LaTeX still drops trailing zeros).
bool FormatNumber(double value, PrintMode mode, char* out, int outSize) {
    if (printOptions.digits == PrintOptions::kExactDigits)
        return FormatExactNumber(value, out, outSize);
    int digits = printOptions.digits >= 0 ? printOptions.digits : (mode == PRINT_LATEX ? 6 : 2);
    int written = std::snprintf(out, static_cast<std::size_t>(outSize), "%1.*f", digits, value);
    if (written < 0 || written >= outSize)
        return false;
    if (mode == PRINT_LATEX && std::strchr(out, '.') != nullptr) {
        std::size_t n = std::strlen(out);
        while (n > 0 && out[n - 1] == '0') out[--n] = '\0';
        if (n > 0 && out[n - 1] == '.')
            out[--n] = '\0';
    }
    return true;
}

// Wide enough for "%f" of the largest double (309 digits, sign, point and six decimals).
constexpr int kNumberBufferSize = 512;

// The renderings below append to a text (BoundedText or GrowingText) piece by piece. A piece that
// does not fit is refused whole; a failed part is taken back to where it began, so after a failure
// the text holds the pieces accepted before that part, as a nested printer into its own buffer did.

template <typename Text>
bool RenderVariable(const Expression::Variable& v, PrintMode mode, Text& text) {
    switch (mode) {
        case PRINT_SORT_KEY:
            return text.Append(v.name);
        case PRINT_PLAIN:
            if (printOptions.markSymbols && v.exponent != 0 && !text.Append("$"))
                return false;
            if (v.exponent == 1)
                return text.Append(v.name);
            if (v.exponent == 0)
                return text.Append("1");
            if (v.exponent > 1)
                return text.AppendFormat("%s^%d", v.name, v.exponent);
            return text.AppendFormat("%s^(%d)", v.name, v.exponent);
        case PRINT_LATEX: {
            // One character stands alone; a longer name subscripts all but its first character (x12
            // becomes x_{12}, alpha becomes a_{lpha}).
            const char* name = v.name;
            bool subscripted = name[0] != '\0' && name[1] != '\0';
            if (!subscripted)
                return v.exponent == 1 ? text.Append(name) : text.AppendFormat("%s^{%d}", name, v.exponent);
            if (v.exponent == 1)
                return text.AppendFormat("%c_{%s}", name[0], name + 1);
            return text.AppendFormat("%c_{%s}^{%d}", name[0], name + 1, v.exponent);
        }
    }
    return false;
}

template <typename Text>
bool RenderTerm(const Expression::Term& t, PrintMode mode, Text& text) {
    if (!IsKnownMode(mode))
        return false;
    bool hasVariables = t.variables.count > 0;
    if (mode != PRINT_SORT_KEY) {
        if (hasVariables && t.coefficient == 1.0) {
            // A unit coefficient before variables is implied.
        } else if (hasVariables && t.coefficient == -1.0) {
            if (!text.Append("-"))
                return false;
        } else {
            char number[kNumberBufferSize];
            if (!FormatNumber(t.coefficient, mode, number, kNumberBufferSize) || !text.Append(number))
                return false;
            if (mode == PRINT_PLAIN && hasVariables && !text.Append("*"))
                return false;
        }
    }
    for (const List::Item* it = t.variables.head; it; it = it->next) {
        if (mode == PRINT_PLAIN && it != t.variables.head && !text.Append("*"))
            return false;
        if (!RenderVariable(*static_cast<const Expression::Variable*>(it), mode, text))
            return false;
    }
    return true;
}

template <typename Text>
bool RenderExpression(const Expression& e, PrintMode mode, Text& text) {
    if (!IsKnownMode(mode))
        return false;
    if (e.terms.count == 0)
        return text.Append("0");
    for (const List::Item* it = e.terms.head; it; it = it->next) {
        if (it != e.terms.head && !text.Append(" + "))
            return false;
        std::size_t start = text.size();
        if (!RenderTerm(*static_cast<const Expression::Term*>(it), mode, text)) {
            text.Truncate(start);
            return false;
        }
    }
    return true;
}

// The whole quotient, or nothing of it.
template <typename Text>
bool RenderRational(const RationalExpression& r, PrintMode mode, Text& text, bool* needsParentheses) {
    if (needsParentheses)
        *needsParentheses = false;
    if (!IsKnownMode(mode))
        return false;
    std::size_t start = text.size();
    bool ok = true;
    if (r.HasUnitDenominator()) {
        ok = RenderExpression(r.numerator, mode, text);
        if (ok && needsParentheses && r.numerator.terms.count > 1)
            *needsParentheses = true;
    } else if (mode == PRINT_SORT_KEY) {
        // A quotient has no sort key of its own: the empty text.
    } else {
        bool latex = mode == PRINT_LATEX;
        ok = text.Append(latex ? "\\frac{" : "(") && RenderExpression(r.numerator, mode, text) &&
             text.Append(latex ? "}{" : ")/(") && RenderExpression(r.denominator, mode, text) &&
             text.Append(latex ? "}" : ")");
    }
    if (!ok)
        text.Truncate(start);
    return ok;
}

}  // namespace

PrintOptions& CurrentPrintOptions() {
    return printOptions;
}

bool Expression::Variable::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    return text.usable() && RenderVariable(*this, mode, text);
}

bool Expression::Variable::Print(GrowingText& text, PrintMode mode) const {
    std::size_t start = text.size();
    if (RenderVariable(*this, mode, text))
        return true;
    text.Truncate(start);
    return false;
}

bool Expression::Term::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    return text.usable() && RenderTerm(*this, mode, text);
}

bool Expression::Term::Print(GrowingText& text, PrintMode mode) const {
    std::size_t start = text.size();
    if (RenderTerm(*this, mode, text))
        return true;
    text.Truncate(start);
    return false;
}

bool Expression::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    return text.usable() && RenderExpression(*this, mode, text);
}

bool Expression::Print(GrowingText& text, PrintMode mode) const {
    std::size_t start = text.size();
    if (RenderExpression(*this, mode, text))
        return true;
    text.Truncate(start);
    return false;
}

bool RationalExpression::Print(char* buffer, int bufferSize, PrintMode mode, bool* needsParentheses) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable()) {
        if (needsParentheses)
            *needsParentheses = false;
        return false;
    }
    return RenderRational(*this, mode, text, needsParentheses);
}

bool RationalExpression::Print(GrowingText& text, PrintMode mode, bool* needsParentheses) const {
    return RenderRational(*this, mode, text, needsParentheses);
}

}  // namespace ScalarAlgebra
