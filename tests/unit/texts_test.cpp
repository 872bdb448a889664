// Unit tests of the text helpers: the growing heap text and the fixed-buffer text of the printers
// (appending, formatting, taking back a tail, refusing what cannot be stored), and quoted user text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/bounded_text.h"
#include "containers/growing_text.h"
#include "containers/quoted_text.h"

namespace {

TEST(GrowingText, AppendsAndFormatsWithoutLimit) {
    Utilities::GrowingText text;
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ(text.size(), 0u);
    std::string expected;
    // Many pieces across every doubling of the block; the text stays terminated after each.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(text.AppendFormat("%d:%s;", i, i % 2 ? "odd" : "even"));
        expected += std::to_string(i) + ":" + (i % 2 ? "odd" : "even") + ";";
    }
    ASSERT_TRUE(text.Append("tail", 2));
    expected += "ta";
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(std::string(text.c_str()) == expected);
    EXPECT_EQ(std::strlen(text.c_str()), expected.size());
    // One formatted piece far longer than the first block.
    std::string longPiece(100000, 'w');
    Utilities::GrowingText single;
    ASSERT_TRUE(single.AppendFormat("<%s>", longPiece.c_str()));
    EXPECT_EQ(std::string(single.c_str()), "<" + longPiece + ">");
}

TEST(GrowingText, TruncateTakesBackTheTail) {
    Utilities::GrowingText text;
    ASSERT_TRUE(text.Append("abcdef"));
    text.Truncate(10);  // past the end: nothing changes
    EXPECT_STREQ(text.c_str(), "abcdef");
    text.Truncate(2);
    EXPECT_STREQ(text.c_str(), "ab");
    EXPECT_EQ(text.size(), 2u);
    ASSERT_TRUE(text.Append("z"));
    EXPECT_STREQ(text.c_str(), "abz");
    text.Truncate(0);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(GrowingText, RefusesAPieceItCannotHoldAndKeepsItsText) {
    Utilities::GrowingText text;
    ASSERT_TRUE(text.Append("kept"));
    // A length no block can have is refused before any allocation or copy.
    const char* piece = "x";
    EXPECT_FALSE(text.Append(piece, static_cast<std::size_t>(-1) / 2));
    EXPECT_FALSE(text.Append(piece, static_cast<std::size_t>(-1)));
    EXPECT_STREQ(text.c_str(), "kept");
    EXPECT_EQ(text.size(), 4u);
    ASSERT_TRUE(text.Append("!"));
    EXPECT_STREQ(text.c_str(), "kept!");
}

// A quoted text: at most 200 bytes before "...", never inside a character of UTF-8, control bytes
// escaped.
TEST(QuotedText, CutsLongTextsAndEscapesControlBytes) {
    struct Case {
        std::string text;
        std::string quoted;
        bool cut;
    };
    const std::string e = "\xc3\xa9";  // one character in two bytes
    const std::vector<Case> cases = {
        {"", "", false},
        {"x + 1", "x + 1", false},
        {std::string(200, 'a'), std::string(200, 'a'), false},
        {std::string(201, 'a'), std::string(200, 'a') + "...", true},
        {std::string(5000, 'a'), std::string(200, 'a') + "...", true},
        {std::string(199, 'a') + e + "b", std::string(199, 'a') + "...", true},
        {std::string(198, 'a') + e + "b", std::string(198, 'a') + e + "...", true},
        {"\x1b[2J\a\n", "\\x1b[2J\\x07\\x0a", false},
        {std::string(200, '\x1b') + "z", [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\\x1b";
             return s + "...";
         }(), true},
        {"100%s%n", "100%s%n", false},
    };
    for (const Case& c : cases) {
        Utilities::QuotedText quoted(c.text.c_str());
        EXPECT_EQ(std::string(quoted.c_str()), c.quoted) << c.text.size();
        EXPECT_EQ(quoted.cut(), c.cut) << c.text.size();
    }
    EXPECT_STREQ(Utilities::QuotedText(nullptr).c_str(), "");
}

TEST(EscapeControlBytes, FillsTheBufferWithWholeEscapesOnly) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Utilities::EscapeControlBytes("ab\x01" "cd", out, 6), 2u);  // "ab\x01" needs 7 bytes
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(out[6], '#');
    EXPECT_EQ(Utilities::EscapeControlBytes("ab\x01" "c", out, 8), 4u);
    EXPECT_STREQ(out, "ab\\x01c");
    EXPECT_EQ(Utilities::EscapeControlBytes("x", out, 0), 0u);
}

TEST(BoundedText, TruncateAndSize) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    Utilities::BoundedText text(buffer, 6);
    ASSERT_TRUE(text.Append("abc"));
    EXPECT_EQ(text.size(), 3u);
    EXPECT_FALSE(text.Append("def"));  // 6 characters and the terminator do not fit in 6
    EXPECT_STREQ(buffer, "abc");
    text.Truncate(1);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(text.size(), 1u);
    ASSERT_TRUE(text.AppendFormat("%d", 1234));
    EXPECT_STREQ(buffer, "a1234");
    EXPECT_EQ(buffer[6], '#');
}

}  // namespace
