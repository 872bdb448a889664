// Plain, LaTeX and sort-key renderings of variables, terms, polynomials and their quotients.
// Every rendering is bounded by the caller's buffer size; arithmetic and calculus live elsewhere.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "containers/bounded_text.h"
#include "scalar/expression.h"
#include "scalar/rational_expression.h"

namespace ScalarAlgebra {

using Utilities::BoundedText;
using Utilities::List;

namespace {

bool IsKnownMode(PrintMode mode) {
    return mode == PRINT_SORT_KEY || mode == PRINT_PLAIN || mode == PRINT_LATEX;
}

// The LaTeX form of a name: one character stands alone, a longer name subscripts all but its first
// character (x12 becomes x_{12}, alpha becomes a_{lpha}).
bool FormatLatexName(const char* name, char* out, int outSize) {
    BoundedText text(out, outSize);
    if (name[0] == '\0' || name[1] == '\0')
        return text.Append(name);
    return text.AppendFormat("%c_{%s}", name[0], name + 1);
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

}  // namespace

PrintOptions& CurrentPrintOptions() {
    return printOptions;
}

bool Expression::Variable::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable())
        return false;
    switch (mode) {
        case PRINT_SORT_KEY:
            return text.Append(name);
        case PRINT_PLAIN:
            if (printOptions.markSymbols && exponent != 0 && !text.Append("$"))
                return false;
            if (exponent == 1)
                return text.Append(name);
            if (exponent == 0)
                return text.Append("1");
            if (exponent > 1)
                return text.AppendFormat("%s^%d", name, exponent);
            return text.AppendFormat("%s^(%d)", name, exponent);
        case PRINT_LATEX: {
            char latexName[kLatexNameBufferSize];
            if (!FormatLatexName(name, latexName, kLatexNameBufferSize))
                return false;
            if (exponent == 1)
                return text.Append(latexName);
            return text.AppendFormat("%s^{%d}", latexName, exponent);
        }
    }
    return false;
}

bool Expression::Term::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable() || !IsKnownMode(mode))
        return false;
    bool hasVariables = variables.count > 0;
    if (mode != PRINT_SORT_KEY) {
        if (hasVariables && coefficient == 1.0) {
            // A unit coefficient before variables is implied.
        } else if (hasVariables && coefficient == -1.0) {
            if (!text.Append("-"))
                return false;
        } else {
            char number[kNumberBufferSize];
            if (!FormatNumber(coefficient, mode, number, kNumberBufferSize) || !text.Append(number))
                return false;
            if (mode == PRINT_PLAIN && hasVariables && !text.Append("*"))
                return false;
        }
    }
    for (const List::Item* it = variables.head; it; it = it->next) {
        if (mode == PRINT_PLAIN && it != variables.head && !text.Append("*"))
            return false;
        if (!static_cast<const Variable*>(it)->Print(text.end(), text.room(), mode)) {
            text.Discard();
            return false;
        }
        text.Commit();
    }
    return true;
}

bool Expression::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable() || !IsKnownMode(mode))
        return false;
    if (terms.count == 0)
        return text.Append("0");
    for (const List::Item* it = terms.head; it; it = it->next) {
        if (it != terms.head && !text.Append(" + "))
            return false;
        if (!static_cast<const Term*>(it)->Print(text.end(), text.room(), mode)) {
            text.Discard();
            return false;
        }
        text.Commit();
    }
    return true;
}

bool RationalExpression::Print(char* buffer, int bufferSize, PrintMode mode, bool* needsParentheses) const {
    BoundedText text(buffer, bufferSize);
    if (needsParentheses)
        *needsParentheses = false;
    if (!text.usable() || !IsKnownMode(mode))
        return false;
    char top[kPrintBufferSize];
    if (!numerator.Print(top, kPrintBufferSize, mode))
        return false;
    if (HasUnitDenominator()) {
        if (!text.Append(top))
            return false;
        if (needsParentheses && numerator.terms.count > 1)
            *needsParentheses = true;
        return true;
    }
    char bottom[kPrintBufferSize];
    if (!denominator.Print(bottom, kPrintBufferSize, mode))
        return false;
    switch (mode) {
        case PRINT_LATEX:
            return text.AppendFormat("\\frac{%s}{%s}", top, bottom);
        case PRINT_PLAIN:
            return text.AppendFormat("(%s)/(%s)", top, bottom);
        case PRINT_SORT_KEY:
            return true;
    }
    return false;
}

}  // namespace ScalarAlgebra
