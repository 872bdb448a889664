// The printing behind to_string and to_latex_string (declared with the other module functions in
// module_entry.h). The texts themselves are made by the multivector printer.
#pragma once

#include "scalar/expression.h"

namespace GeometricAlgebra {
class SumOfBlades;
}

// Appends the whole text of m, of any length, to text; false (text as it was) when memory runs out or
// the mode is unknown. Free of Lua, so that a refusal can be raised afterwards.
bool PrintMultivectorText(const GeometricAlgebra::SumOfBlades& m, ScalarAlgebra::PrintMode mode,
                          Utilities::GrowingText& text);
