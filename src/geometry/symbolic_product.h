// The geometric product and the reverse of multivectors with polynomial coefficients on the product
// table of blade_table.h; the numeric products and the tables themselves are there.
#pragma once

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// X Y summed per result blade and per polynomial term: each pair of blades gives the products of
// their coefficients' terms times the numbers of the table's expansion of the pair. Runs when every
// blade is canonical with distinct vectors, on at most 64 vectors (the table of a metric that is not
// symmetric, or of many vectors, is rewritten: blade_table.h), and every coefficient is a polynomial (the
// denominator the constant 1). The result's coefficients are in normal form, their terms in sort-key
// order. Where the sort key does not decide the order of a coefficient's terms (two unlike terms of
// one key, x and x^2) or a sum is not finite, orthogonal vectors take the rewriting's own sequence of
// sums and products on flat polynomials, which gives its terms, numbers and order; other metrics leave
// r untouched, and so does any other case: false tells the caller to take the general path. Quotient
// coefficients on orthogonal vectors take the same sequence with their own arithmetic. A power out of
// range throws ExponentOutOfRange.
bool AssignTableGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y);

// The reverse in place: each blade times (-1)^(k(k-1)/2) for its grade k, blades of coefficient 0
// dropped. Runs when the blades are canonical with distinct vectors, the metric is symmetric on
// them, and every coefficient's numerator and denominator have terms the sort key orders alone, with
// a denominator that is the constant 1, or (on orthogonal vectors) has two or more terms; on
// orthogonal vectors any other coefficient takes the rewriting's own steps on it. In a metric
// that is not symmetric each blade's polynomial coefficient times the rewritten reverse of its basis
// blade (blade_table.h), summed per result blade, with the product's rule for the order of terms.
// False (and m untouched) otherwise.
bool ReverseOnTable(SumOfBlades& m);

}  // namespace GeometricAlgebra
