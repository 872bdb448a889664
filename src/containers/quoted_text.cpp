// How a user's text appears inside a message: escaped control bytes, and at most QuotedText::kLimit
// bytes of it before "...". Which messages quote what is decided by their callers.
#include "containers/quoted_text.h"

#include <cstring>

namespace Utilities {

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::size_t EscapeControlBytes(const char* text, char* out, std::size_t outSize) {
    if (outSize == 0)
        return 0;
    static const char kHex[] = "0123456789abcdef";
    std::size_t used = 0;
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t width = IsControl(c) ? 4 : 1;
        if (used + width + 1 > outSize)
            break;
        if (width == 4) {
            out[used++] = '\\';
            out[used++] = 'x';
            out[used++] = kHex[c >> 4];
            out[used++] = kHex[c & 0xf];
        } else {
            out[used++] = static_cast<char>(c);
        }
    }
    out[used] = '\0';
    return i;
}

QuotedText::QuotedText(const char* text) {
    if (!text)
        text = "";
    std::size_t length = std::strlen(text);
    std::size_t taken = length;
    if (length > kLimit) {
        cut_ = true;
        taken = kLimit;
        // Not inside a character of UTF-8: a continuation byte (10xxxxxx) stays with the bytes before it.
        while (taken > 0 && (static_cast<unsigned char>(text[taken]) & 0xc0) == 0x80) --taken;
    }
    char part[kLimit + 1];
    std::memcpy(part, text, taken);
    part[taken] = '\0';
    EscapeControlBytes(part, quoted_, sizeof quoted_ - 3);
    std::size_t written = std::strlen(quoted_);
    if (cut_)
        std::memcpy(quoted_ + written, "...", 4);
}

}  // namespace Utilities
