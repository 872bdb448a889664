// Scalar expressions for unit tests: builders of polynomials and quotients from tables of terms, and
// a structural text of a polynomial that does not depend on the printers. Test code only.
#pragma once

#include <string>
#include <vector>

#include "scalar/rational_expression.h"

namespace TestSupport {

struct Factor {
    const char* name;
    int exponent;
};

struct TermSpec {
    double coefficient;
    std::vector<Factor> factors;
};

// The variable name over 1.
ScalarAlgebra::RationalExpression Var(const char* name);
// Adds the terms in the given order, so that the order of terms with equal keys is the caller's.
void Fill(ScalarAlgebra::Expression& e, const std::vector<TermSpec>& terms);
// numerator from top, denominator from bottom; an empty bottom means the constant 1.
ScalarAlgebra::RationalExpression Make(const std::vector<TermSpec>& top, const std::vector<TermSpec>& bottom = {});
// Terms "c:name^e.name^e" joined by " | " (exponent 1 left out), "0" for no terms; the coefficient is
// formatted with the given printf format.
std::string DescribeTerms(const ScalarAlgebra::Expression& e, const char* numberFormat = "%g");

}  // namespace TestSupport
