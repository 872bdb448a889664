// Splits an expression text into tokens (numbers, symbolic numbers, operators, identifiers,
// parentheses, commas, strings), skipping blanks and comments. It knows nothing of the grammar.
#pragma once

#include <cstddef>

#include "containers/list.h"

namespace Vantor {

class Environment;

// The token kinds; their names are in TokenKindName (tokenizer.cpp), in the same order.
enum TokenKind {
    TOKEN_NUMBER = 1,             // starts with a decimal digit; 1e-3 is one token
    TOKEN_SYMBOLIC_NUMBER = 2,    // starts with "$"
    TOKEN_OPERATOR = 3,           // + - * / ^ . ~ # = < > & | : and <= >= ==
    TOKEN_IDENTIFIER = 4,         // starts with an ASCII letter
    TOKEN_LEFT_PARENTHESIS = 5,   // (
    TOKEN_RIGHT_PARENTHESIS = 6,  // )
    TOKEN_COMMA = 7,              // ,
    TOKEN_STRING = 8,             // between double quotes, without them
};

// The name of a token kind ("number", "operator", ...), or "unknown".
const char* TokenKindName(int kind);

class Token : public Utilities::List::Item {
  public:
    Token(const char* start, size_t length, int tokenKind, int tokenLine);
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() override;

    // The token's text: in the token itself when it is short (most are), else in a block of its own.
    char* text;
    int kind;
    int line = -1;  // counting from 1; -1 until the tokenizer sets it

  private:
    static constexpr size_t inlineSize = 24;
    char inlineText[inlineSize];
};

class Tokenizer {
  public:
    // Appends the tokens of text to the list, in input order. On failure (a character that starts no
    // token, or a string without its closing quote) the tokens made so far stay in the list; the caller
    // deletes them.
    bool Tokenize(const char* text, Utilities::List& tokens, Environment& env) const;
};

}  // namespace Vantor
