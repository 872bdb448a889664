// Parsing of structural multivector texts over the built-in basis, and plain printing, for tests.
// Test code only.
#include "support/multivector_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "geometry/builtin_vectors.h"
#include "geometry/composite_vector.h"

namespace TestSupport {

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;

// The whole name is looked up before it is split at its first underscore, so a composite is built
// just for a name that is not a built-in vector itself.
Vector* BuiltinVector(const std::string& name) {
    if (Vector* v = GeometricAlgebra::CreateBuiltinVector(name.c_str()))
        return v;
    std::size_t underscore = name.find('_');
    if (underscore != std::string::npos) {
        Vector* first = GeometricAlgebra::CreateBuiltinVector(name.substr(0, underscore).c_str());
        Vector* second = GeometricAlgebra::CreateBuiltinVector(name.substr(underscore + 1).c_str());
        if (first && second)
            return new GeometricAlgebra::CompositeVector(first, second);
        // One half may exist without the other; no composite has taken it, so it is released here,
        // and deleting a null pointer does nothing.
        delete first;
        delete second;
    }
    ADD_FAILURE() << "no built-in vector " << name;
    // ParseBlade puts the result into its list without a null check, so a vector is returned even
    // after the failure.
    return new GeometricAlgebra::Vector_e0;
}

void ParseBlade(Blade& blade, const std::string& text, const VectorFactory& make) {
    std::string coefficient = "1", names = text;
    // A term without a star that begins with a digit or a minus is a scalar as a whole, so a
    // negated vector has to be written "-1*e1".
    std::size_t star = text.find('*');
    if (star != std::string::npos) {
        coefficient = text.substr(0, star);
        names = text.substr(star + 1);
    } else if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
        coefficient = text;
        names.clear();
    }
    Utilities::List vectors;
    std::stringstream in(names);
    std::string name;
    while (std::getline(in, name, '^')) {
        if (!name.empty())
            vectors.InsertAfter(make(name), vectors.tail);
    }
    blade.AssignVectors(vectors, ScalarAlgebra::RationalExpression(std::atof(coefficient.c_str())));
}

void Parse(SumOfBlades& m, const std::string& text, const VectorFactory& make) {
    m.AssignZero();
    if (text == "0")
        return;
    std::size_t at = 0;
    for (;;) {
        // The separator includes its spaces, which keeps a sign with its term: "2*e1^e2 + -1*no"
        // is cut at offset 7 and goes on at offset 10 with "-1*no".
        std::size_t plus = text.find(" + ", at);
        Blade b;
        ParseBlade(b, text.substr(at, plus == std::string::npos ? std::string::npos : plus - at), make);
        m.AddBlade(b);
        if (plus == std::string::npos)
            break;
        at = plus + 3;
    }
}

std::string Plain(const SumOfBlades& m) {
    // The buffer is shared by all calls; the return copies the text out before the next call
    // overwrites it.
    static char buffer[ScalarAlgebra::kPrintBufferSize];
    if (!m.Print(buffer, sizeof buffer, ScalarAlgebra::PRINT_PLAIN))
        return "<failed>";
    return buffer;
}

}  // namespace TestSupport
