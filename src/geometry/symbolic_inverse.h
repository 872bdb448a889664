// The inverse of a multivector whose coefficients hold symbols: fraction-free elimination on
// polynomials with exact rational coefficients, and the exact check. The search on numbers is elsewhere.
#pragma once

#include "geometry/blade_table.h"
#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// The generic inverse of X (right: X Y = 1, left: Y X = 1), the one that holds for all values of X's
// symbols where it is defined. table numbers X's vectors (in name order) and gives their products;
// X's blades are canonical. The inverse is sought among X's own blades, then (for few vectors) in the
// whole algebra of its vectors; it is found only when X Y - 1 is exactly zero as rational functions.
// found false: none was found (target then empty). False only when the computation failed (memory,
// work limit); the target is then empty too.
bool AssignSymbolicInverse(SumOfBlades& target, const SumOfBlades& X, BladeTable& table,
                           SumOfBlades::InverseType type, bool& found);

}  // namespace GeometricAlgebra
