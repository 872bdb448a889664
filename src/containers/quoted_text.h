// The form in which messages quote a user's text: its first few hundred bytes, cut with "...", with
// control bytes shown escaped so that no text can drive a terminal. Formatting of messages is elsewhere.
#pragma once

#include <cstddef>

namespace Utilities {

// Writes text into out (outSize bytes, terminator included) with every control byte (below 0x20, and
// 0x7f) shown as \xNN in lower-case hex; an escape that does not fit whole is left out. Returns the
// number of bytes of text consumed (all of it when everything fit).
std::size_t EscapeControlBytes(const char* text, char* out, std::size_t outSize);

// At most kLimit bytes of a text, escaped as above; a longer text is cut, between two characters of
// UTF-8, and "..." follows. Plain storage in the object: it is safe in frames that Lua errors cross.
class QuotedText {
  public:
    static constexpr std::size_t kLimit = 200;

    explicit QuotedText(const char* text);
    const char* c_str() const { return quoted_; }
    // Whether the text was cut.
    bool cut() const { return cut_; }

  private:
    // Each quoted byte takes at most four bytes ("\x1b"), then "..." and the terminator.
    char quoted_[4 * kLimit + 4];
    bool cut_ = false;
};

}  // namespace Utilities
