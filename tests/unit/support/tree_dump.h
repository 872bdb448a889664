// Renders an evaluator tree as a compact prefix text, so that tests state tree shapes in one line.
// Test code only; it reads the nodes' fields and never evaluates.
#pragma once

#include <string>

#include "calculator/environment.h"
#include "calculator/evaluator.h"

namespace TestSupport {

// Constants print their number, variables their name, strings in double quotes, functions as
// name(arg, ...), operations as (op left right) or (op operand) with neg, inv and # for the unary ones;
// a missing operand prints as _.
std::string Dump(const Vantor::Evaluator* node, Vantor::Environment& env);

}  // namespace TestSupport
