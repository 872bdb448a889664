// Coefficient-wise calculus on multivectors: the derivative by a named scalar variable, the
// antiderivative (of zero only) and the substitution of values. The vectors are never touched.
#include "geometry/sum_of_blades.h"

#include "containers/work_budget.h"

namespace GeometricAlgebra {

using Utilities::List;

namespace {

// The one place where a blade's coefficient is reworked: copy, change the coefficient, merge. A
// coefficient that became zero drops out even when its denominator is not 1 (the quotient rule leaves
// 0 over d^2), which the merge alone would keep as a zero blade. Each blade is a step of the work
// budget; past it the operation stops.
template <typename Change>
bool AssignCoefficientWise(SumOfBlades& result, const SumOfBlades& src, Change change) {
    if (&src == &result) {
        SumOfBlades copy;
        return copy.Assign(src) && AssignCoefficientWise(result, copy, change);
    }
    result.AssignZero();
    Blade blade;
    for (const List::Item* it = src.blades.head; it; it = it->next) {
        if (!Utilities::WorkBudget::Charge())
            return false;
        if (!blade.Assign(*static_cast<const Blade*>(it)) || !change(blade.coefficient))
            return false;
        if (blade.coefficient.IsZero())
            continue;
        if (!result.AddBlade(blade))
            return false;
    }
    return true;
}

}  // namespace

bool SumOfBlades::AssignDerivative(const SumOfBlades& src, const char* name) {
    return AssignCoefficientWise(
        *this, src, [name](ScalarAlgebra::RationalExpression& c) { return c.Differentiate(name); });
}

bool SumOfBlades::AssignAntiDerivative(const SumOfBlades& src, const char*) {
    // Only zero has an antiderivative here; the number 0, held as a scalar blade with coefficient 0,
    // counts as zero like the empty sum.
    bool zero = true;
    for (const List::Item* it = src.blades.head; it && zero; it = it->next) {
        zero = static_cast<const Blade*>(it)->coefficient.IsZero();
    }
    AssignZero();
    return zero;
}

bool SumOfBlades::AssignEvaluation(ScalarAlgebra::VariableEvaluator& evaluator, const SumOfBlades& src) {
    return AssignCoefficientWise(
        *this, src, [&evaluator](ScalarAlgebra::RationalExpression& c) { return c.Evaluate(evaluator); });
}

}  // namespace GeometricAlgebra
