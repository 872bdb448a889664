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
    // Nesting deeper than this is refused with a message, so that no text can exhaust the stack while
    // parsing or evaluating its tree. Each operand is one level deeper than its operator: a
    // parenthesised group, a call's argument, a unary operator's operand, the operands of a binary
    // operator; a flat chain of operators of one precedence (1 + 1 + ... + 1) is one level whatever
    // its length, except chains of "=" and ":", whose operands lie one level deeper per operator.
    static constexpr int maxDepth = 1000;

    // A new tree that the caller owns, or none with the reasons in the environment's error list,
    // innermost first. Consumes the list: every token in it is deleted, whatever the outcome.
    Evaluator* Parse(Utilities::List& tokens, Environment& env) const;
};

}  // namespace Vantor
