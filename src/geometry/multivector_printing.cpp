// Plain, LaTeX and sort-key texts of blades and multivectors, bounded by the caller's buffer size.
// Coefficients render through the scalar printers; the metric and the arithmetic play no part here.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "containers/bounded_text.h"
#include "geometry/blade.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::kPrintBufferSize;
using ScalarAlgebra::PRINT_LATEX;
using ScalarAlgebra::PRINT_PLAIN;
using ScalarAlgebra::PRINT_SORT_KEY;
using ScalarAlgebra::PrintMode;
using Utilities::BoundedText;
using Utilities::List;

namespace {

bool IsKnownMode(PrintMode mode) {
    return mode == PRINT_SORT_KEY || mode == PRINT_PLAIN || mode == PRINT_LATEX;
}

// The coefficient part of a blade's text: implied for exactly 1 before vectors, a bare sign for
// exactly -1, otherwise the rendered coefficient, parenthesised when it is a sum standing before vectors.
bool AppendCoefficient(const Blade& blade, PrintMode mode, BoundedText& text) {
    bool hasVectors = blade.vectors.count > 0;
    if (hasVectors && blade.coefficient.EqualsNumber(1.0))
        return true;
    if (hasVectors && blade.coefficient.EqualsNumber(-1.0))
        return text.Append("-");
    char coefficient[kPrintBufferSize];
    bool needsParentheses = false;
    if (!blade.coefficient.Print(coefficient, kPrintBufferSize, mode, &needsParentheses))
        return false;
    bool appended = false;
    if (needsParentheses && hasVectors) {
        appended = mode == PRINT_LATEX ? text.AppendFormat("\\left(%s\\right)", coefficient)
                                       : text.AppendFormat("(%s)", coefficient);
    } else {
        appended = text.Append(coefficient);
    }
    if (!appended)
        return false;
    return !(mode == PRINT_PLAIN && hasVectors) || text.Append("*");
}

}  // namespace

bool Blade::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable() || !IsKnownMode(mode))
        return false;
    if ((mode == PRINT_PLAIN || mode == PRINT_LATEX) && !AppendCoefficient(*this, mode, text))
        return false;
    for (const List::Item* it = vectors.head; it; it = it->next) {
        auto* v = static_cast<const Vector*>(it);
        if (it != vectors.head && !text.Append(mode == PRINT_LATEX ? "\\wedge " : "^"))
            return false;
        if (!text.Append(mode == PRINT_LATEX ? v->LatexName() : v->Name()))
            return false;
    }
    return true;
}

bool SumOfBlades::Print(char* buffer, int bufferSize, PrintMode mode) const {
    BoundedText text(buffer, bufferSize);
    if (!text.usable() || !IsKnownMode(mode))
        return false;
    if (blades.count == 0)
        return text.Append("0");
    char blade[kPrintBufferSize];
    for (const List::Item* it = blades.head; it; it = it->next) {
        if (!static_cast<const Blade*>(it)->Print(blade, kPrintBufferSize, mode))
            return false;
        if (it != blades.head && !text.Append(" + "))
            return false;
        if (!text.Append(blade))
            return false;
    }
    return true;
}

}  // namespace GeometricAlgebra
