// A text in a caller's fixed buffer that grows only by pieces that fit: nothing is ever written past
// the buffer. The printers of scalars and multivectors build their texts with it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace Utilities {

// Appends to a caller's buffer without ever writing past it. A piece that does not fit is refused
// whole, so after a failure the buffer still holds exactly the text that was accepted before it.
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

    // The length accepted so far; Truncate(n) takes back everything after the first n characters.
    std::size_t size() const { return length_; }
    void Truncate(std::size_t n) {
        if (n < length_) {
            length_ = n;
            buffer_[length_] = '\0';
        }
    }

    // Lets a nested printer render straight into the free space; Commit takes its text in.
    char* end() { return buffer_ + length_; }
    int room() const { return static_cast<int>(size_ - length_); }
    void Commit() { length_ += std::strlen(buffer_ + length_); }
    void Discard() { buffer_[length_] = '\0'; }

  private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace Utilities
