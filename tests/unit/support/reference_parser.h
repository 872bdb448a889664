// The splitting parser the calculator had before flat chains were parsed in one pass, kept for tests
// that compare trees and messages of the two. Test code only.
#pragma once

#include "calculator/evaluator.h"
#include "containers/list.h"

namespace TestSupport {

// Nesting deeper than this (every operand counts one level) is refused, as the old parser did.
constexpr int kReferenceMaxDepth = 1000;

// A tree that the caller owns, or none with the messages in the environment; consumes the tokens.
Vantor::Evaluator* ReferenceParse(Utilities::List& tokens, Vantor::Environment& env);

}  // namespace TestSupport
