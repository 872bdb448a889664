// The left and right inverse of a multivector: a candidate with one indeterminate per blade, the linear
// system read off its product with the multivector, its exact solution and the numeric check of it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/sum_of_blades.h"
#include "linear/matrix.h"

namespace GeometricAlgebra {

using LinearAlgebra::Matrix;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// The indeterminates are named with a leading double quote and then "__" and the index. No variable of
// the expression language can hold a double quote (a name scan stops at it, and a string literal ends
// at it), so a coefficient of the user can never be mistaken for a sought one.
constexpr char kIndeterminatePrefix[] = "\"__";
constexpr size_t kIndeterminatePrefixLength = sizeof kIndeterminatePrefix - 1;
constexpr int kIndeterminateNameSize = 32;
// More digits than any index below the number of blades can have; refusing them keeps atoi in range.
constexpr int kMaxIndexDigits = 9;
// The one tolerance of the algebra: how far from 1 the substituted product may be.
constexpr double kInverseTolerance = 0.0001;

bool FormatIndeterminate(int index, char (&name)[kIndeterminateNameSize]) {
    int n = std::snprintf(name, sizeof name, "%s%d", kIndeterminatePrefix, index);
    return n > 0 && n < kIndeterminateNameSize;
}

// The index of an indeterminate the inverse made ("\"__" and the decimal index without a sign or a
// leading zero), or -1 for any other name.
int IndeterminateIndex(const char* name) {
    if (std::strncmp(name, kIndeterminatePrefix, kIndeterminatePrefixLength) != 0)
        return -1;
    const char* digits = name + kIndeterminatePrefixLength;
    size_t length = 0;
    while (digits[length] >= '0' && digits[length] <= '9') ++length;
    if (length == 0 || length > kMaxIndexDigits || digits[length] != '\0')
        return -1;
    if (length > 1 && digits[0] == '0')
        return -1;
    return std::atoi(digits);
}

// Answers the indeterminates by their entries of the solution column; every other variable stays
// symbolic.
class SolutionEvaluator : public ScalarAlgebra::VariableEvaluator {
  public:
    explicit SolutionEvaluator(const Matrix& s) : solution(s) {}

    bool GetVariableValue(const char* name, double& value) override {
        if (!solution.HasStorage() || solution.columns < 1)
            return false;
        int k = IndeterminateIndex(name);
        if (k < 0 || k >= solution.rows)
            return false;
        RationalExpression entry;
        if (!solution.At(k, 0)->GetScalar(entry))
            return false;
        double number = 0.0;
        value = entry.GetNumber(number) ? number : 0.0;
        return true;
    }

  private:
    const Matrix& solution;
};

// Row r of the system: the number multiplying each single indeterminate in the coefficient's numerator.
// A term holding an indeterminate together with anything else is not a number times it and is skipped.
bool FillRow(const Blade& blade, int r, Matrix& A, Matrix& b) {
    if (!b.At(r, 0)->AssignNumber(blade.Grade() == 0 ? 1.0 : 0.0))
        return false;
    for (const List::Item* it = blade.coefficient.numerator.terms.head; it; it = it->next) {
        auto* term = static_cast<const Expression::Term*>(it);
        if (term->variables.count != 1)
            continue;
        auto* v = static_cast<const Expression::Variable*>(term->variables.head);
        if (v->exponent != 1)
            continue;
        int w = IndeterminateIndex(v->name);
        LinearAlgebra::Element* entry = A.At(r, w);
        // The first such term counts (terms in normal form never have the coefficient 0, so a nonzero
        // entry was set by an earlier one; like terms are merged, so there is none in practice).
        if (!entry || !entry->Scalar()->IsZero())
            continue;
        // The quotient of the term by 1 times the indeterminate is its coefficient.
        if (!entry->AssignNumber(term->coefficient))
            return false;
    }
    return true;
}

// The substituted product counts as 1 when every coefficient is a number, the scalar one within the
// tolerance of 1 and every other one within the tolerance of 0. The solved coefficients carry rounding,
// so a blade that cancels in exact arithmetic may keep a residue such as 1e-17; it is held to the same
// tolerance as the scalar rather than taken for a blade that does not cancel.
bool IsNumericallyOne(const SumOfBlades& product) {
    bool sawScalar = false;
    for (const List::Item* it = product.blades.head; it; it = it->next) {
        auto* blade = static_cast<const Blade*>(it);
        double c = 0.0;
        if (!blade->coefficient.GetNumber(c))
            return false;
        if (blade->Grade() == 0) {
            sawScalar = true;
            c -= 1.0;
        }
        if (!(std::fabs(c) <= kInverseTolerance))
            return false;
    }
    return sawScalar;
}

}  // namespace

bool SumOfBlades::AssignGeometricInverse(const SumOfBlades& X, InverseType type, InverseResult& result) {
    result = INVERSE_FOUND;
    if (&X == this)
        return false;
    AssignZero();
    if (type != LEFT_INVERSE && type != RIGHT_INVERSE)
        return false;
    // Zero has no inverse to look for, whether it is held as no blade or as blades with coefficient 0
    // (the number 0 is one such scalar blade).
    bool zero = true;
    for (const List::Item* it = X.blades.head; it && zero; it = it->next)
        zero = static_cast<const Blade*>(it)->coefficient.IsZero();
    if (zero)
        return false;

    // The candidate Y: X's blades in X's order, the i-th coefficient times the indeterminate number i.
    SumOfBlades Y;
    int n = 0;
    for (const List::Item* it = X.blades.head; it; it = it->next, ++n) {
        char name[kIndeterminateNameSize];
        if (!FormatIndeterminate(n, name))
            return false;
        RationalExpression u;
        if (!u.numerator.AssignVariable(name))
            return false;
        auto* blade = static_cast<Blade*>(it->Clone());
        Y.blades.InsertAfter(blade, Y.blades.tail);
        if (!blade->coefficient.AssignProduct(blade->coefficient, u))
            return false;
    }
    if (n == 0)
        return false;

    SumOfBlades P;
    if (!(type == LEFT_INVERSE ? P.AssignGeometricProduct(Y, X) : P.AssignGeometricProduct(X, Y)))
        return false;

    // One row per blade of P in list order (the scalar first); blades past the n-th are not read, and
    // missing ones leave zero rows.
    Matrix A, b;
    if (!A.Resize(n, n) || !b.Resize(n, 1))
        return false;
    int r = 0;
    for (const List::Item* it = P.blades.head; it && r < n; it = it->next, ++r) {
        if (!FillRow(*static_cast<const Blade*>(it), r, A, b))
            return false;
    }

    Matrix inverse, s;
    int nonSingular = 0;
    if (!inverse.AssignInverse(A, nonSingular))
        return false;
    if (!nonSingular) {
        result = SINGULAR;
        return true;
    }
    if (!s.AssignProduct(inverse, b))
        return false;

    SolutionEvaluator evaluator(s);
    SumOfBlades check;
    if (!check.AssignEvaluation(evaluator, P))
        return false;
    if (!IsNumericallyOne(check)) {
        result = SINGULAR;
        return true;
    }
    return AssignEvaluation(evaluator, Y);
}

}  // namespace GeometricAlgebra
