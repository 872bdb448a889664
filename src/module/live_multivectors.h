// The multivectors that handles own, known to the module from their making until their handle frees
// them. Which handle owns which, and when Lua collects it, is the handles' business.
#pragma once

namespace GeometricAlgebra {
class SumOfBlades;
}

// A handle's multivector holds its value in its list of blades, or, once it is the sum of a large
// operand and another, as blades it shares with those operands (its list then empty). Sums of shared
// blades copy no blade that they keep, so s = s + v in a loop is not quadratic in copies.
constexpr int kSharedSumSize = 32;  // the smallest larger operand whose sum shares its blades

// A new, empty multivector for a handle; throws std::bad_alloc.
GeometricAlgebra::SumOfBlades* NewHandleMultivector();
// Frees a multivector made by NewHandleMultivector (none: nothing).
void DeleteHandleMultivector(GeometricAlgebra::SumOfBlades* multivector);
// r = a + b, or a - b when subtract (handle multivectors, r new and empty) with the blades shared,
// when the larger operand has at least kSharedSumSize blades and both are in strict key order; false,
// with nothing done, otherwise. The blades, their order and coefficients are those of
// SumOfBlades::AssignSum and AssignDifference. Throws std::bad_alloc, leaving r empty.
bool AssignSharedSum(GeometricAlgebra::SumOfBlades* r, GeometricAlgebra::SumOfBlades* a,
                     GeometricAlgebra::SumOfBlades* b, bool subtract);
// Puts the value of a handle multivector into its list of blades, where every reader looks for it,
// releasing the shared blades. Throws std::bad_alloc, leaving the value as it was.
void ListHandleBlades(GeometricAlgebra::SumOfBlades* m);
// How many are alive. Those whose handle was never collected (Lua could not call the collector, or
// the handle was made during the last collection of a closing state) are freed when the module is
// unloaded.
long LiveHandleMultivectorCount();
