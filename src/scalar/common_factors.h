// The greatest common divisor of two polynomials and its cancellation from a quotient (through FLINT's
// multivariate integer polynomials); when a quotient is reduced is decided in rational_expression.cpp.
#pragma once

#include "scalar/expression.h"

namespace ScalarAlgebra {

// Powers above this, in any variable (after negative powers are multiplied away), are left uncancelled:
// the divisor of x^1000000 - 1 and x - 1 is cheap, but the quotient alone would have a million terms.
constexpr int kMaxCancelledPower = 1024;

// Divides the common factor of numerator and denominator out of both when it is not a constant.
//  - The coefficients are doubles, exact binary fractions: each polynomial is scaled by a power of two
//    to integer coefficients, and the divisor is found over the integers exactly. Only the divisor's
//    primitive part is divided out: numeric factors stay where they were, so (6ax + 6bx)/(4cx + 4dx)
//    becomes (6a + 6b)/(4c + 4d), and a constant divisor (2a + 2b over 4c + 4d) changes nothing.
//  - Negative powers are first multiplied away by the smallest monomial that clears them from both;
//    the reduced quotient then has none.
//  - After a cancellation the first term of the denominator is positive: (a - b)(c + d) over
//    (b - a)(e + f) is (-c + -d)/(e + f).
//  - The reduced polynomials are rebuilt term by term with AddTerm, in the order of FLINT's
//    lexicographic order over the sorted names, so they are in normal form.
// Nothing changes when there is no common factor, when a coefficient is not finite, when a power is
// above kMaxCancelledPower, or when a reduced coefficient is not exactly a double. Each term of the
// operands is a step of the work budget; false (both unchanged) when the budget stops the work.
// cancelled, when given, tells whether a factor was divided out.
bool CancelCommonFactors(Expression& numerator, Expression& denominator, bool* cancelled = nullptr);

// Frees the current thread's FLINT caches (flint_cleanup), which only its thread-local storage refers
// to; called when a module environment closes. No FLINT object lives between two cancellations, so it
// is safe between any two calls.
void ReleasePolynomialCaches();

}  // namespace ScalarAlgebra
