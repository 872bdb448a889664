// A text that grows on the heap as pieces are appended, with no size limit but memory; a failed
// allocation is reported, never thrown. The fixed-buffer counterpart is bounded_text.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Utilities {

// Appends pieces to a heap block that doubles when full. A piece that cannot be stored (out of
// memory) is refused whole: the text then still holds exactly what was accepted before it.
class GrowingText {
  public:
    GrowingText() = default;
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;
    ~GrowingText() { std::free(data_); }

    bool Append(const char* text) { return Append(text, std::strlen(text)); }

    bool Append(const char* text, std::size_t n) {
        if (!Reserve(n))
            return false;
        std::memcpy(data_ + length_, text, n);
        length_ += n;
        data_[length_] = '\0';
        return true;
    }

    __attribute__((format(printf, 2, 3))) bool AppendFormat(const char* format, ...) {
        va_list args;
        va_start(args, format);
        bool ok = AppendFormatList(format, args);
        va_end(args);
        return ok;
    }

    bool AppendFormatList(const char* format, va_list args) {
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(nullptr, 0, format, args);
        bool ok = n >= 0 && Reserve(static_cast<std::size_t>(n));
        if (ok) {
            std::vsnprintf(data_ + length_, static_cast<std::size_t>(n) + 1, format, again);
            length_ += static_cast<std::size_t>(n);
        }
        va_end(again);
        return ok;
    }

    // The text, always terminated ("" before anything is appended).
    const char* c_str() const { return data_ ? data_ : ""; }
    std::size_t size() const { return length_; }

    // Drops everything from position n on (n not past the end).
    void Truncate(std::size_t n) {
        if (n < length_) {
            length_ = n;
            data_[length_] = '\0';
        }
    }

  private:
    // Room for n more characters and the terminator.
    bool Reserve(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / 2 - length_ - 1)
            return false;
        std::size_t needed = length_ + n + 1;
        if (needed <= capacity_)
            return true;
        std::size_t capacity = capacity_ ? capacity_ : 64;
        while (capacity < needed) capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(data_, capacity));
        if (!grown)
            return false;
        data_ = grown;
        capacity_ = capacity;
        return true;
    }

    char* data_ = nullptr;
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace Utilities
