// Unit tests of the tokenizer: token kinds and extents, two-character operators, comments, strings,
// line counts, and the texts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/tokenizer.h"
#include "support/test_number.h"

using namespace Vantor;
using TestSupport::TestEnvironment;
using Strings = std::vector<std::string>;

namespace {

// Feeds texts to the tokenizer and compares the resulting tokens by kind, text and line. Tokenize
// appends to a linked list and reports errors to the environment; Tokens then copies the list into
// a vector of plain values that can be compared and printed. Accepted texts must return true and
// leave no message, while refused ones must return false, keep the tokens made so far and leave
// one message. Each case has its own environment and list, so nothing carries over from one to the
// next.
struct Tok {
    int kind;
    std::string text;
    int line;
    bool operator==(const Tok& o) const { return kind == o.kind && text == o.text && line == o.line; }
};

// Lets a failed comparison print tokens readably. It sits in the same namespace as Tok so that
// GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{" << TokenKindName(t.kind) << " \"" << t.text << "\" line " << t.line << "}";
}

class TokenList : public Utilities::List {
  public:
    // Empties the list when the scope ends, also when a fatal check returns early.
    ~TokenList() { RemoveAll(true); }
};

// The cast is unchecked, so the list must hold nothing but Tokens. The texts are copied into
// strings, so the result does not depend on the list afterwards.
std::vector<Tok> Tokens(const Utilities::List& list) {
    std::vector<Tok> out;
    for (auto* it = list.head; it; it = it->next) {
        const Token* t = static_cast<const Token*>(it);
        out.push_back({t->kind, t->text, t->line});
    }
    return out;
}

// S is taken by symbolic numbers, so strings use Q.
constexpr int N = TOKEN_NUMBER, S = TOKEN_SYMBOLIC_NUMBER, O = TOKEN_OPERATOR, I = TOKEN_IDENTIFIER,
              L = TOKEN_LEFT_PARENTHESIS, R = TOKEN_RIGHT_PARENTHESIS, C = TOKEN_COMMA, Q = TOKEN_STRING;

struct Case {
    const char* text;
    std::vector<Tok> expected;
};

TEST(Tokenizer, SplitsTextsIntoTokens) {
    // Operators take the longest match from the left: "===" gives "==" and "=", while "=<" is no
    // pair and gives two tokens. An exponent sign joins a number only right after its first
    // exponent letter and before a digit: "1e-3-1e+2" is three tokens, "3e-e1" splits after "3e",
    // and "1e5e-3" splits after "1e5e". In "x1e-3" the token is an identifier, so the minus stands
    // alone.
    const Case cases[] = {
        {"x<=3", {{I, "x", 1}, {O, "<=", 1}, {N, "3", 1}}},
        {"x< =3", {{I, "x", 1}, {O, "<", 1}, {O, "=", 1}, {N, "3", 1}}},
        {"=<", {{O, "=", 1}, {O, "<", 1}}},
        {"===", {{O, "==", 1}, {O, "=", 1}}},
        {">=>", {{O, ">=", 1}, {O, ">", 1}}},
        {"+-*/^.~#=<>&|:",
         {{O, "+", 1},
          {O, "-", 1},
          {O, "*", 1},
          {O, "/", 1},
          {O, "^", 1},
          {O, ".", 1},
          {O, "~", 1},
          {O, "#", 1},
          {O, "=", 1},
          {O, "<", 1},
          {O, ">", 1},
          {O, "&", 1},
          {O, "|", 1},
          {O, ":", 1}}},
        {"a /* c */ b", {{I, "a", 1}, {I, "b", 1}}},
        {"a/*/b", {{I, "a", 1}, {I, "b", 1}}},  // "/*/" is a whole comment: its end is searched from "/"
        {"a/*/b*/c", {{I, "a", 1}, {I, "b", 1}, {O, "*", 1}, {O, "/", 1}, {I, "c", 1}}},
        {"a /*/ b", {{I, "a", 1}, {I, "b", 1}}},
        {"a /**/ b", {{I, "a", 1}, {I, "b", 1}}},
        {"a /* never closed", {{I, "a", 1}}},
        {"a / * b", {{I, "a", 1}, {O, "/", 1}, {O, "*", 1}, {I, "b", 1}}},
        {"1+\n2", {{N, "1", 1}, {O, "+", 1}, {N, "2", 2}}},
        {"\"\"", {{Q, "", 1}}},
        {"\"a b\"\"c\"", {{Q, "a b", 1}, {Q, "c", 1}}},
        {"\"a\nb\" c\nd", {{Q, "a\nb", 1}, {I, "c", 1}, {I, "d", 2}}},  // a line feed in a string is text
        {"/* a\n b */ x\ny", {{I, "x", 1}, {I, "y", 2}}},               // and in a comment is not counted
        {"3.25 1.2.3 2x 1e5", {{N, "3.25", 1}, {N, "1.2.3", 1}, {N, "2x", 1}, {N, "1e5", 1}}},
        // A number takes the sign of its exponent when a digit follows the sign.
        {"1e-3 2.5E+2 1.e-3 1e-3x", {{N, "1e-3", 1}, {N, "2.5E+2", 1}, {N, "1.e-3", 1}, {N, "1e-3x", 1}}},
        {"1e-3-1e+2", {{N, "1e-3", 1}, {O, "-", 1}, {N, "1e+2", 1}}},
        {"3e-e1", {{N, "3e", 1}, {O, "-", 1}, {I, "e1", 1}}},
        {"1e- 3", {{N, "1e", 1}, {O, "-", 1}, {N, "3", 1}}},
        {"1e*3 1e-(3)",
         {{N, "1e", 1},
          {O, "*", 1},
          {N, "3", 1},
          {N, "1e", 1},
          {O, "-", 1},
          {L, "(", 1},
          {N, "3", 1},
          {R, ")", 1}}},
        {"2x-3 1e5e-3", {{N, "2x", 1}, {O, "-", 1}, {N, "3", 1}, {N, "1e5e", 1}, {O, "-", 1}, {N, "3", 1}}},
        {"x1e-3 $a1e-3", {{I, "x1e", 1}, {O, "-", 1}, {N, "3", 1}, {S, "$a1e", 1}, {O, "-", 1}, {N, "3", 1}}},
        {"0x10 0X1F", {{N, "0x10", 1}, {N, "0X1F", 1}}},
        {"a_b$c a.b", {{I, "a_b$c", 1}, {I, "a", 1}, {O, ".", 1}, {I, "b", 1}}},
        {"$x1 $ $a.b", {{S, "$x1", 1}, {S, "$", 1}, {S, "$a", 1}, {O, ".", 1}, {I, "b", 1}}},
        {"f(a,b)", {{I, "f", 1}, {L, "(", 1}, {I, "a", 1}, {C, ",", 1}, {I, "b", 1}, {R, ")", 1}}},
        {"\t\r\a x \n\n\ny", {{I, "x", 1}, {I, "y", 4}}},
        {"", {}},
        {"  \t\n /* only */ /*/ \n", {}},
    };
    for (const Case& c : cases) {
        TestEnvironment env;
        TokenList list;
        EXPECT_TRUE(Tokenizer().Tokenize(c.text, list, env)) << c.text;
        EXPECT_EQ(Tokens(list), c.expected) << c.text;
        // A successful call leaves no message, not even for a comment that is never closed.
        EXPECT_EQ(env.ErrorCount(), 0) << c.text;
    }
}

struct Failure {
    const char* text;
    std::vector<Tok> before;  // tokens made before the failure, left in the list
    Strings messages;
};

// Tokenizing stops at the first character it cannot use and quotes the text from there. For "a ! b
// + c" the list keeps "a" and never gets "b", so a caller must go by the return value and not by
// whether the list has tokens.
TEST(Tokenizer, RefusesCharactersThatStartNoToken) {
    // Bytes above 0x7f neither start a token nor extend a name: "a_\xff" yields "a_" and then
    // fails. The doubled quote in the string messages is the message's own quote followed by the
    // text's opening one.
    const Failure cases[] = {
        {"x!", {{I, "x", 1}}, {"Failed to recognize token starting at: \"!\"."}},
        {"a ! b + c", {{I, "a", 1}}, {"Failed to recognize token starting at: \"! b + c\"."}},
        {"[1]", {}, {"Failed to recognize token starting at: \"[1]\"."}},
        {"?", {}, {"Failed to recognize token starting at: \"?\"."}},
        {"x\xc3\xa9", {{I, "x", 1}}, {"Failed to recognize token starting at: \"\xc3\xa9\"."}},
        {"a_\xff", {{I, "a_", 1}}, {"Failed to recognize token starting at: \"\xff\"."}},
        // A string without its closing quote is refused rather than running to the end of the text.
        {"x + \"abc", {{I, "x", 1}, {O, "+", 1}}, {"String without closing quote starting at: \"\"abc\"."}},
        {"\"", {}, {"String without closing quote starting at: \"\"\"."}},
    };
    for (const Failure& c : cases) {
        TestEnvironment env;
        TokenList list;
        EXPECT_FALSE(Tokenizer().Tokenize(c.text, list, env)) << c.text;
        EXPECT_EQ(Tokens(list), c.before) << c.text;
        // Compares the whole list of messages, so an extra one fails too.
        EXPECT_EQ(env.Errors(), c.messages) << c.text;
    }
}

TEST(Tokenizer, AppendsToTheTokensAlreadyInTheList) {
    TestEnvironment env;
    TokenList list;
    EXPECT_TRUE(Tokenizer().Tokenize("a", list, env));
    EXPECT_TRUE(Tokenizer().Tokenize("\nb", list, env));  // each call counts lines from 1
    EXPECT_EQ(Tokens(list), (std::vector<Tok>{{I, "a", 1}, {I, "b", 2}}));
}

// Texts of every length around the room a token holds in itself, and far past it, come out whole:
// names, numbers, symbolic numbers and strings, next to short tokens.
TEST(Tokenizer, TokensOfAnyLengthKeepTheirText) {
    // The lengths step one by one from 22 to 25 to catch an error of one byte in sizing or
    // terminating the text.
    for (std::size_t n : {1u, 22u, 23u, 24u, 25u, 64u, 5000u}) {
        // The leading letter counts, so the name has n bytes, and n must be at least 1 or n - 1
        // would wrap around. The symbolic number below has n + 1 bytes because of its "$".
        const std::string name = "a" + std::string(n - 1, 'b');
        const std::string digits = std::string(n, '7');
        const std::string symbol = "$" + std::string(n, 's');
        const std::string quoted(n, 'q');
        // The one-character tokens between the long ones show that each long token ends exactly
        // where it should.
        const std::string text = name + "+" + digits + "*" + symbol + ",\"" + quoted + "\"";
        TestEnvironment env;
        TokenList list;
        ASSERT_TRUE(Tokenizer().Tokenize(text.c_str(), list, env)) << n;
        EXPECT_EQ(Tokens(list), (std::vector<Tok>{{I, name, 1},
                                                  {O, "+", 1},
                                                  {N, digits, 1},
                                                  {O, "*", 1},
                                                  {S, symbol, 1},
                                                  {C, ",", 1},
                                                  {Q, quoted, 1}}))
            << n;
    }
}

// The messages quote the rest of the text by its first 200 bytes, then "...", control bytes escaped.
TEST(Tokenizer, TheQuotedRestOfALongTextIsCutTo200Bytes) {
    // Hides the outer Case, whose text is a plain pointer; these texts are built at run time and
    // need to own their bytes.
    struct Case {
        std::string text;
        std::string message;
    };
    // The limit counts bytes of the source, not of the message. "!" with 199 letters is exactly
    // 200 bytes and gets no dots. In the third case "!", the escape byte and "[2J" make 5 bytes,
    // leaving room for 195 letters, although the escape byte is printed as four characters. In the
    // fourth, the quote and the control byte leave room for 198.
    const std::vector<Case> cases = {
        {"!" + std::string(5000, 'z'), "Failed to recognize token starting at: \"!" + std::string(199, 'z') + "...\"."},
        {"!" + std::string(199, 'z'), "Failed to recognize token starting at: \"!" + std::string(199, 'z') + "\"."},
        {"!\x1b[2J" + std::string(300, 'z'),
         "Failed to recognize token starting at: \"!\\x1b[2J" + std::string(195, 'z') + "...\"."},
        {"\"\x07" + std::string(300, 'y'),
         "String without closing quote starting at: \"\"\\x07" + std::string(198, 'y') + "...\"."},
    };
    for (const Case& c : cases) {
        TestEnvironment env;
        TokenList list;
        EXPECT_FALSE(Tokenizer().Tokenize(c.text.c_str(), list, env));
        // Fatal, because message 0 is read next.
        ASSERT_EQ(env.ErrorCount(), 1);
        EXPECT_EQ(std::string(env.ErrorMessage(0)), c.message);
    }
}

TEST(Tokenizer, KindNamesFollowTheKinds) {
    EXPECT_STREQ(TokenKindName(TOKEN_NUMBER), "number");
    EXPECT_STREQ(TokenKindName(TOKEN_SYMBOLIC_NUMBER), "symbolic number");
    EXPECT_STREQ(TokenKindName(TOKEN_STRING), "string");
    // A kind without a name gives a real string and not null, so the printing operator above can
    // stream it for any token.
    EXPECT_STREQ(TokenKindName(0), "unknown");
    EXPECT_STREQ(TokenKindName(9), "unknown");
    // The length argument bounds the copy: 2 of the 3 bytes are taken, and the stored text is
    // terminated after "ab". The tokenizer's tokens likewise lie in the middle of a longer text.
    Token t("abc", 2, TOKEN_IDENTIFIER, -1);
    EXPECT_STREQ(t.text, "ab");
}

}  // namespace
