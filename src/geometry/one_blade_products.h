// The geometric and the outer product of one blade by one blade with plain-number coefficients (3*e1,
// (2*e1)^e2): the terms of a text, taken without the product table. Sums of blades are not here.
#pragma once

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// r = X Y (X ^ Y when outer is set) for X and Y of one blade each, both canonical, over distinct named
// vectors (no composite ones) with finite plain-number coefficients, the geometric product only with
// a scalar factor and a finite symmetric metric on the other's vectors: then the product is one blade,
// the other's (the union, with the sign of its order) times the product of the coefficients. True
// when that blade is finite and not 0; otherwise false with r untouched, and the caller takes the
// general products, whose result this is whenever it is one. One step of the work budget, as there.
bool AssignOneBladeProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y, bool outer);

}  // namespace GeometricAlgebra
