// Multivectors of the built-in basis written as text for unit tests: build them from the structural
// text Describe() gives ("2*e1^e2 + -1*no"), and print them plainly. Test code only.
#pragma once

#include <functional>
#include <string>

#include "geometry/sum_of_blades.h"
#include "geometry/vector.h"

namespace TestSupport {

using VectorFactory = std::function<GeometricAlgebra::Vector*(const std::string&)>;

// A new built-in vector by name ("e0" ... "nib"), or the composite "a_b" of two of them; an unknown
// name fails the test and gives e0.
GeometricAlgebra::Vector* BuiltinVector(const std::string& name);

// One blade from "c", "c*a^b" or "a^b" (coefficient 1); the vectors are taken in the written order and
// canonicalized.
void ParseBlade(GeometricAlgebra::Blade& blade, const std::string& text, const VectorFactory& make);
// A multivector from blades joined by " + ", each added with AddBlade; "0" is the empty multivector.
void Parse(GeometricAlgebra::SumOfBlades& m, const std::string& text,
           const VectorFactory& make = BuiltinVector);
// The plain text of a multivector, or "<failed>".
std::string Plain(const GeometricAlgebra::SumOfBlades& m);

}  // namespace TestSupport
