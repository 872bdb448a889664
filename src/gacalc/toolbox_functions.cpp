// The toolbox operations by name with their failure texts, and their function node in the expression
// language. The algebra is the geometry's (multivector_toolbox.h); this file only names and checks.
#include "gacalc/toolbox_functions.h"

#include <cstring>

#include "calculator/environment.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"

namespace Vantor {

using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::ToolboxOutcome;
using Utilities::List;

namespace {

// A bare false carries no cause, so these operations can only report the general "failed to
// perform the desired operation."
ToolboxOutcome FromBool(bool ok) {
    return ok ? ToolboxOutcome::OK : ToolboxOutcome::FAILED;
}

// The operation is a template argument, so each use becomes a plain function that fits the compute
// pointer of the table. The adapters differ in the number of operands, in whether the operation
// returns bool or an outcome, and in whether it gets the basis.
template <bool (*F)(SumOfBlades&, const SumOfBlades&)>
ToolboxOutcome Unary(SumOfBlades& r, SumOfBlades* const* a, const List&) {
    return FromBool(F(r, *a[0]));
}

template <ToolboxOutcome (*F)(SumOfBlades&, const SumOfBlades&)>
ToolboxOutcome UnaryOutcome(SumOfBlades& r, SumOfBlades* const* a, const List&) {
    return F(r, *a[0]);
}

template <ToolboxOutcome (*F)(SumOfBlades&, const SumOfBlades&, const List&)>
ToolboxOutcome UnaryBasis(SumOfBlades& r, SumOfBlades* const* a, const List& basis) {
    return F(r, *a[0], basis);
}

// Reads a[1], so a table row that uses a binary adapter must state 2 arguments. EvaluateResult
// checks the count against that number.
template <bool (*F)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&)>
ToolboxOutcome Binary(SumOfBlades& r, SumOfBlades* const* a, const List&) {
    return FromBool(F(r, *a[0], *a[1]));
}

template <ToolboxOutcome (*F)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&)>
ToolboxOutcome BinaryOutcome(SumOfBlades& r, SumOfBlades* const* a, const List&) {
    return F(r, *a[0], *a[1]);
}

template <ToolboxOutcome (*F)(SumOfBlades&, const SumOfBlades&, const SumOfBlades&, const List&)>
ToolboxOutcome BinaryBasis(SumOfBlades& r, SumOfBlades* const* a, const List& basis) {
    return F(r, *a[0], *a[1], basis);
}

namespace G = GeometricAlgebra;

// In the order the module registers them, after its first 27 functions.
const ToolboxOperation kOperations[] = {
    {"involute", 1, Unary<G::AssignInvolute>},
    {"conjugate", 1, Unary<G::AssignConjugate>},
    {"even", 1, Unary<G::AssignEvenPart>},
    {"odd", 1, Unary<G::AssignOddPart>},
    {"lc", 2, Binary<G::AssignLeftContraction>},
    {"rc", 2, Binary<G::AssignRightContraction>},
    {"sp", 2, Binary<G::AssignScalarProduct>},
    {"comm", 2, Binary<G::AssignCommutator>},
    {"acomm", 2, Binary<G::AssignAntiCommutator>},
    {"norm", 1, UnaryOutcome<G::AssignNorm>},
    {"normalize", 1, UnaryOutcome<G::AssignNormalized>},
    {"sandwich", 2, BinaryOutcome<G::AssignSandwich>},
    {"project", 2, BinaryOutcome<G::AssignProjection>},
    {"reject", 2, BinaryOutcome<G::AssignRejection>},
    {"reflect", 2, BinaryOutcome<G::AssignReflection>},
    {"dual", 1, UnaryBasis<G::AssignDual>},
    {"undual", 1, UnaryBasis<G::AssignUndual>},
    {"meet", 2, BinaryBasis<G::AssignMeet>},
    {"join", 2, BinaryBasis<G::AssignJoin>},
    {"exp", 1, UnaryOutcome<G::AssignExp>},
    {"log", 1, UnaryOutcome<G::AssignLog>},
    {"sqrt", 1, UnaryOutcome<G::AssignSqrt>},
};

// Taken from the table itself, 22 rows at present, so a new row is counted without a change here.
constexpr int kOperationCount = static_cast<int>(sizeof kOperations / sizeof kOperations[0]);

// Indexed by ToolboxOutcome.
const char* const kOutcomeTexts[] = {
    "succeeded.",
    "failed to perform the desired operation.",
    "encountered a singular multi-vector.",
    "needs numeric coefficients here; substitute numbers for the symbols first.",
    "would need cos, sin, cosh, sinh or exp of a symbolic coefficient; substitute numbers for the symbols "
    "first.",
    "expects a rotor or motor (scalar, bivector and null 4-vector parts, times its reverse equal to 1).",
    "has no unique logarithm for the rotor -1 (a full turn).",
    "has no real value for this scalar.",
    "met a basis vector that is not part of the basis.",
    "needs a defined basis for the pseudoscalar.",
    "cannot normalize a multi-vector whose norm is zero.",
    "expects blades (multi-vectors of a single grade).",
    "has no finite real value for the given argument.",
};

// Stops the build when an outcome is added without a text. It compares the number of entries only;
// their order has to be kept by hand.
static_assert(sizeof kOutcomeTexts / sizeof kOutcomeTexts[0] == static_cast<int>(ToolboxOutcome::OUTCOME_COUNT),
              "one text per outcome");

// Takes a null pointer too, and gives a number that can be written to, which the result of
// EvaluateResult needs.
MultivectorNumber* AsMultivector(Number* n) {
    return n && n->IsTypeOf("MultivectorNumber") ? static_cast<MultivectorNumber*>(n) : nullptr;
}

}  // namespace

// Returns a pointer into the static table, so it stays valid while the program runs and must not
// be deleted. Function nodes keep it for that reason.
const ToolboxOperation* FindToolboxOperation(const char* name) {
    if (!name)
        return nullptr;
    for (const ToolboxOperation& op : kOperations) {
        if (std::strcmp(op.name, name) == 0)
            return &op;
    }
    return nullptr;
}

const ToolboxOperation* ToolboxOperations(int& count) {
    count = kOperationCount;
    return kOperations;
}

const char* ToolboxOutcomeText(ToolboxOutcome outcome) {
    int index = static_cast<int>(outcome);
    // A value outside the enum, OUTCOME_COUNT included, gets the text of FAILED, so the array is
    // never read past its end.
    if (index < 0 || index >= static_cast<int>(ToolboxOutcome::OUTCOME_COUNT))
        index = static_cast<int>(ToolboxOutcome::FAILED);
    return kOutcomeTexts[index];
}

FunctionEvaluator* CreateToolboxFunction(const char* name) {
    const ToolboxOperation* op = FindToolboxOperation(name);
    // An unknown name gives null and no message; the caller decides what that means.
    return op ? new ToolboxFunctionEvaluator(op) : nullptr;
}

bool ToolboxFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // Tested before the arguments are evaluated, so this early return leaves no argument numbers
    // behind.
    MultivectorNumber* out = AsMultivector(&result);
    if (!out) {
        env.AddError("The %s() function result can only be put into a multivector number.", operation->name);
        return false;
    }
    Number** numbers = nullptr;
    int count = 0;
    if (!EvaluateArguments(numbers, count, env))
        return false;
    ArgumentNumbers owned(numbers, count);
    bool ok = true;
    // This must come before the arguments are copied, because there is room for two only. dual(a,
    // b) stops here with "takes 1 argument(s), not 2". From here on an error clears ok, and the
    // later steps are skipped.
    if (count != operation->argumentCount) {
        env.AddError("The %s() function takes %d argument(s), not %d.", operation->name, operation->argumentCount,
                     count);
        ok = false;
    }
    // Two places are enough because no row of the table takes more. An operation with three
    // arguments would need larger arrays here.
    SumOfBlades values[2];
    SumOfBlades* arguments[2] = {&values[0], &values[1]};
    // Each argument is copied out of its number, so the operation works on values of its own. The
    // loop ends at the first argument that is no multivector.
    for (int i = 0; ok && i < count; ++i) {
        MultivectorNumber* m = AsMultivector(numbers[i]);
        if (!m || !m->GetSumOfBlades(values[i], env)) {
            env.AddError("The %s() function expects multivectors as its arguments.", operation->name);
            ok = false;
        }
    }
    SumOfBlades value;
    // The destructor empties the list of basis vectors however the function is left, also when an
    // exception passes through.
    struct BasisVectors {
        ~BasisVectors() { list.RemoveAll(true); }
        List list;
    } basis;
    // In any other environment the list stays empty. Operations that ignore the basis, such as exp
    // or lc, work there all the same.
    if (ok && env.IsTypeOf("GeometricAlgebraEnvironment"))
        static_cast<GeometricAlgebraEnvironment&>(env).CopyBasisVectors(basis.list);
    if (ok) {
        ToolboxOutcome outcome = operation->compute(value, arguments, basis.list);
        if (outcome != ToolboxOutcome::OK) {
            // The outcome text completes the sentence, as in "The log() function has no real value
            // for this scalar."
            env.AddError("The %s() function %s", operation->name, ToolboxOutcomeText(outcome));
            ok = false;
        }
    }
    // After an error the result number is not touched. Otherwise AssignSumOfBlades still refuses a
    // value with an infinite or NaN coefficient and adds the message for it.
    return ok && out->AssignSumOfBlades(value, env);
}

}  // namespace Vantor
