// The range of the integer powers of symbolic variables: the checked sum and difference of two
// exponents, and the exception a power outside that range raises. Printing powers is done elsewhere.
#pragma once

#include <stdexcept>

namespace ScalarAlgebra {

// Raised when a product, quotient or derivative would give a variable a power outside the range
// of int. The work in progress is abandoned; every object it made is released as it unwinds.
class ExponentOutOfRange : public std::overflow_error {
  public:
    ExponentOutOfRange();
};

// The message of ExponentOutOfRange, as the module and mivex-calc report it.
extern const char* const kExponentOutOfRangeMessage;

// a + b and a - b, or ExponentOutOfRange when the result does not fit.
int AddExponents(int a, int b);
int SubtractExponents(int a, int b);

}  // namespace ScalarAlgebra
