// Plain, LaTeX and sort-key texts of blades and multivectors, bounded by the caller's buffer size.
// Coefficients render through the scalar printers; the metric and the arithmetic play no part here.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "geometry/blade.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::kPrintBufferSize;
using ScalarAlgebra::PRINT_LATEX;
using ScalarAlgebra::PRINT_PLAIN;
using ScalarAlgebra::PRINT_SORT_KEY;
using ScalarAlgebra::PrintMode;
using Utilities::List;

namespace {

bool IsKnownMode(PrintMode mode) {
    return mode == PRINT_SORT_KEY || mode == PRINT_PLAIN || mode == PRINT_LATEX;
}

// Appends to a caller's buffer without ever writing past it. A piece that does not fit is refused
// whole, so after a failure the buffer still holds exactly the text accepted before it.
class BoundedText {
  public:
    BoundedText(char* buffer, int size)
        : buffer_(buffer), size_(buffer != nullptr && size > 0 ? static_cast<std::size_t>(size) : 0) {
        if (size_ > 0)
            buffer_[0] = '\0';
    }
    bool usable() const { return size_ > 0; }

    bool Append(const char* text) {
        std::size_t n = std::strlen(text);
        if (length_ + n + 1 > size_)
            return false;
        std::memcpy(buffer_ + length_, text, n + 1);
        length_ += n;
        return true;
    }

    __attribute__((format(printf, 2, 3))) bool AppendFormat(const char* format, ...) {
        std::size_t room = size_ - length_;
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(buffer_ + length_, room, format, args);
        va_end(args);
        if (written < 0 || static_cast<std::size_t>(written) >= room) {
            buffer_[length_] = '\0';
            return false;
        }
        length_ += static_cast<std::size_t>(written);
        return true;
    }

  private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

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
