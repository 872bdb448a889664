// The bounded printing behind to_string and to_latex_string (declared with the other module functions
// in module_entry.h). The texts themselves are made by the multivector printer.
#pragma once

#include "scalar/expression.h"

namespace GeometricAlgebra {
class SumOfBlades;
}

// The buffers the two functions print into (terminator included); a longer text is refused.
constexpr int kPlainTextBufferSize = 1024;
constexpr int kLatexTextBufferSize = 2048;

// Prints into a buffer of bufferSize characters; false, with nothing written past the buffer, when the
// text does not fit or the mode is unknown. Free of Lua, so that a refusal can be raised afterwards.
bool PrintMultivectorText(const GeometricAlgebra::SumOfBlades& m, ScalarAlgebra::PrintMode mode, char* buffer,
                          int bufferSize);
