// Plain, LaTeX and sort-key texts of blades and multivectors, into a caller's fixed buffer or a growing
// text of any length. Coefficients render through the scalar printers; the metric plays no part here.
#include <cstdio>
#include <cstring>

#include "containers/bounded_text.h"
#include "containers/growing_text.h"
#include "geometry/blade.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::PRINT_LATEX;
using ScalarAlgebra::PRINT_PLAIN;
using ScalarAlgebra::PRINT_SORT_KEY;
using ScalarAlgebra::PrintMode;
using Utilities::BoundedText;
using Utilities::GrowingText;
using Utilities::List;

namespace {

bool IsKnownMode(PrintMode mode) {
    return mode == PRINT_SORT_KEY || mode == PRINT_PLAIN || mode == PRINT_LATEX;
}

// The texts append to a BoundedText or a GrowingText piece by piece; a piece that does not fit is
// refused whole, and a blade that fails is taken back to where it began.

// The coefficient part of a blade's text: implied for exactly 1 before vectors, a bare sign for
// exactly -1, otherwise the rendered coefficient, parenthesised when it is a sum standing before vectors.
template <typename Text>
bool AppendCoefficient(const Blade& blade, PrintMode mode, Text& text) {
    bool hasVectors = blade.vectors.count > 0;
    if (hasVectors && blade.coefficient.EqualsNumber(1.0))
        return true;
    if (hasVectors && blade.coefficient.EqualsNumber(-1.0))
        return text.Append("-");
    // Whether it needs parentheses is known once it is rendered: it is rendered on its own first.
    GrowingText coefficient;
    bool needsParentheses = false;
    if (!blade.coefficient.Print(coefficient, mode, &needsParentheses))
        return false;
    bool appended = false;
    if (needsParentheses && hasVectors) {
        appended = mode == PRINT_LATEX ? text.AppendFormat("\\left(%s\\right)", coefficient.c_str())
                                       : text.AppendFormat("(%s)", coefficient.c_str());
    } else {
        appended = text.Append(coefficient.c_str());
    }
    if (!appended)
        return false;
    return !(mode == PRINT_PLAIN && hasVectors) || text.Append("*");
}

template <typename Text>
bool RenderBlade(const Blade& blade, PrintMode mode, Text& text) {
    if (!IsKnownMode(mode))
        return false;
    if ((mode == PRINT_PLAIN || mode == PRINT_LATEX) && !AppendCoefficient(blade, mode, text))
        return false;
    for (const List::Item* it = blade.vectors.head; it; it = it->next) {
        auto* v = static_cast<const Vector*>(it);
        if (it != blade.vectors.head && !text.Append(mode == PRINT_LATEX ? "\\wedge " : "^"))
            return false;
        if (!text.Append(mode == PRINT_LATEX ? v->LatexName() : v->Name()))
            return false;
    }
    return true;
}

template <typename Text>
bool RenderSum(const SumOfBlades& m, PrintMode mode, Text& text) {
    if (!IsKnownMode(mode))
        return false;
    if (m.blades.count == 0)
        return text.Append("0");
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        if (it != m.blades.head && !text.Append(" + "))
            return false;
        std::size_t start = text.size();
        if (!RenderBlade(*static_cast<const Blade*>(it), mode, text)) {
            text.Truncate(start);
            return false;
        }
    }
    return true;
}

}  // namespace

bool Blade::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    return text.usable() && RenderBlade(*this, mode, text);
}

bool Blade::Print(GrowingText& text, PrintMode mode) const {
    std::size_t start = text.size();
    if (RenderBlade(*this, mode, text))
        return true;
    text.Truncate(start);
    return false;
}

bool SumOfBlades::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    return text.usable() && RenderSum(*this, mode, text);
}

bool SumOfBlades::Print(GrowingText& text, PrintMode mode) const {
    std::size_t start = text.size();
    if (RenderSum(*this, mode, text))
        return true;
    text.Truncate(start);
    return false;
}

}  // namespace GeometricAlgebra
