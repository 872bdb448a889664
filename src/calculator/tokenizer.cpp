// The tokenizer: separators and comments, then one token recognised by its first character.
// Letters and digits are ASCII only; every byte above 127 starts no token.
#include "calculator/tokenizer.h"

#include <cstring>

#include "calculator/environment.h"
#include "containers/quoted_text.h"

namespace Vantor {

namespace {

// Indexed by TokenKind; keep in step with the enum in tokenizer.h.
const char* const tokenKindNames[] = {
    "unknown",           "number", "symbolic number", "operator", "identifier", "left parenthesis",
    "right parenthesis", "comma",  "string",
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsOperatorCharacter(char c) {
    return c != '\0' && std::strchr("+-*/^.~#=<>&|:", c) != nullptr;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\a';
}

// A name scan: the first character, then digits, letters, "_" and "$"; "." too after a leading digit.
// A number also takes the sign of its exponent: "+" or "-" right after an "e" or "E" that follows its
// digits (and dots), when a digit follows the sign, so 1e-3 and 2.5E+2 are one token each while 2x,
// 1e5 and the 3e of 3e-e1 scan as names do.
size_t NameLength(const char* start) {
    bool number = IsDigit(start[0]);
    bool mantissa = number;  // only digits and dots so far
    size_t n = 1;
    for (;; ++n) {
        char c = start[n];
        if (mantissa && (c == 'e' || c == 'E') && (start[n + 1] == '+' || start[n + 1] == '-') &&
            IsDigit(start[n + 2])) {
            n += 2;  // the e, its sign and the first digit of the exponent
            mantissa = false;
            continue;
        }
        if (IsDigit(c) || (number && c == '.'))
            continue;
        if (IsLetter(c) || c == '_' || c == '$') {
            mantissa = false;
            continue;
        }
        return n;
    }
}

}  // namespace

const char* TokenKindName(int kind) {
    return kind >= TOKEN_NUMBER && kind <= TOKEN_STRING ? tokenKindNames[kind] : tokenKindNames[0];
}

Token::Token(const char* start, size_t length, int tokenKind, int tokenLine)
    : kind(tokenKind), line(tokenLine) {
    text = length < inlineSize ? inlineText : new char[length + 1];
    std::memcpy(text, start, length);
    text[length] = '\0';
}

Token::~Token() {
    if (text != inlineText)
        delete[] text;
}

bool Tokenizer::Tokenize(const char* text, Utilities::List& tokens, Environment& env) const {
    if (!text)
        return true;
    int line = 1;
    const char* cursor = text;
    for (;;) {
        for (;;) {
            if (IsSeparator(*cursor)) {
                if (*cursor == '\n')
                    ++line;
                ++cursor;
            } else if (cursor[0] == '/' && cursor[1] == '*') {
                // The end is searched from the opening "/", so "/*/" is a whole comment. Line feeds in a
                // comment are not counted.
                const char* end = std::strstr(cursor + 1, "*/");
                cursor = end ? end + 2 : cursor + std::strlen(cursor);
            } else {
                break;
            }
        }
        if (*cursor == '\0')
            return true;

        const char* start = cursor;
        size_t length = 0;
        int kind = 0;
        char c = *cursor;
        if (IsDigit(c)) {
            kind = TOKEN_NUMBER;
            length = NameLength(cursor);
        } else if (IsLetter(c)) {
            kind = TOKEN_IDENTIFIER;
            length = NameLength(cursor);
        } else if (IsOperatorCharacter(c)) {
            kind = TOKEN_OPERATOR;
            length = ((c == '<' || c == '>' || c == '=') && cursor[1] == '=') ? 2 : 1;
        } else if (c == '(' || c == ')' || c == ',') {
            kind = c == '(' ? TOKEN_LEFT_PARENTHESIS : c == ')' ? TOKEN_RIGHT_PARENTHESIS : TOKEN_COMMA;
            length = 1;
        } else if (c == '"') {
            const char* close = std::strchr(cursor + 1, '"');
            if (!close) {
                env.AddError("String without closing quote starting at: \"%s\".", Utilities::QuotedText(cursor).c_str());
                return false;
            }
            // Line feeds inside a string belong to its text and are not counted.
            tokens.InsertAfter(new Token(cursor + 1, close - cursor - 1, TOKEN_STRING, line), tokens.tail);
            cursor = close + 1;
            continue;
        } else if (c == '$') {
            kind = TOKEN_SYMBOLIC_NUMBER;
            length = NameLength(cursor);
        } else {
            env.AddError("Failed to recognize token starting at: \"%s\".", Utilities::QuotedText(cursor).c_str());
            return false;
        }
        tokens.InsertAfter(new Token(start, length, kind, line), tokens.tail);
        cursor += length;
    }
}

}  // namespace Vantor
