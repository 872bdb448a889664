// Turns the token list of one expression into an evaluator tree by splitting at the loosest operator,
// asking the environment about numbers, constants, functions and its own operators first.
// It evaluates nothing and keeps no state.
#pragma once

#include "containers/list.h"

namespace Vantor {

class Environment;
class Evaluator;

class Parser {
  public:
    // Nested sub-expressions (parenthesised operands, operator chains, calls) deeper than this are
    // refused with a message, so that no text can exhaust the stack while parsing, evaluating or
    // deleting its tree.
    static constexpr int maxDepth = 1000;

    // A new tree that the caller owns, or none with the reasons in the environment's error list,
    // innermost first. Consumes the list: every token in it is deleted, whatever the outcome.
    Evaluator* Parse(Utilities::List& tokens, Environment& env) const;
};

}  // namespace Vantor
