// The checked arithmetic of exponents and its exception. The exponents themselves live in the terms
// of the polynomials; this file only decides whether a new one fits.
#include "scalar/exponent_range.h"

namespace ScalarAlgebra {

const char* const kExponentOutOfRangeMessage =
    "The power of a variable is out of range: exponents must lie within -2147483648 and 2147483647.";

ExponentOutOfRange::ExponentOutOfRange() : std::overflow_error(kExponentOutOfRangeMessage) {}

int AddExponents(int a, int b) {
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw ExponentOutOfRange();
    return sum;
}

int SubtractExponents(int a, int b) {
    int difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        throw ExponentOutOfRange();
    return difference;
}

}  // namespace ScalarAlgebra
