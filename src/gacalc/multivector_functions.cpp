// The geometric-algebra functions: argument checks with their messages, then the multivector
// operations of the geometry. Every number made for an argument is deleted before returning.
#include "gacalc/multivector_functions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "calculator/environment.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"
#include "gacalc/toolbox_functions.h"

namespace Vantor {

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;

namespace {

// Finds a function's factory by name and evaluates the nodes those factories make. Most
// evaluations run the same way: arguments go into new numbers held by scope guards, their kinds
// are checked, the work is done on separate sums of blades or a double, and the result is assigned
// last. The bar function differs in assigning its argument to the result first and barring it
// there. A flag named ok carries a failure past the remaining steps, so that the first failure is
// the one reported. The mathematical functions share one node class whose code selects both the
// messages and the computation.
MultivectorNumber* AsMultivector(Number* n) {
    return n && n->IsTypeOf("MultivectorNumber") ? static_cast<MultivectorNumber*>(n) : nullptr;
}

// The argument's value in a new number of its own kind (else the environment's); none on failure, with
// the argument's messages standing. The caller owns the number.
Number* EvaluateIntoNewNumber(const FunctionArgumentEvaluator& argument, Environment& env) {
    Utilities::ScopeDelete<Number> number(CreateResultNumberFor(&argument, env));
    // If no number could be made, this test is skipped and null is returned below, so callers need
    // to check only for null.
    if (number.object && !argument.EvaluateResult(*number.object, env))
        return nullptr;
    Number* value = number.object;
    // Emptied so that the guard does not delete the number being handed to the caller.
    number.object = nullptr;
    return value;
}

// One entry of the name lookup. The factory is a plain function pointer, which lambdas without
// captures and instances of MakeMath both convert to.
struct FunctionName {
    const char* name;
    FunctionEvaluator* (*create)();
};

// The code is a template argument because create takes no parameters: each instance is a separate
// function with its code built in, where a lambda capturing the code would not convert to a
// function pointer.
template <int Code>
FunctionEvaluator* MakeMath() {
    return new MultivectorMathFunctionEvaluator(Code);
}

// Searched from the top by exact comparison. The environment asks this table before the toolbox,
// so exp, log and sqrt arrive at the node here, which itself passes arguments that are not scalars
// on to the toolbox.
const FunctionName functionNames[] = {
    {"reverse", []() -> FunctionEvaluator* { return new ReverseFunctionEvaluator; }},
    {"bar", []() -> FunctionEvaluator* { return new BarFunctionEvaluator; }},
    {"scalar_part", []() -> FunctionEvaluator* { return new ScalarPartFunctionEvaluator; }},
    {"grade_part", []() -> FunctionEvaluator* { return new GradePartFunctionEvaluator; }},
    {"inverse", []() -> FunctionEvaluator* { return new InverseFunctionEvaluator; }},
    {"exp", MakeMath<MultivectorMathFunctionEvaluator::EXP>},
    {"log", MakeMath<MultivectorMathFunctionEvaluator::LOG>},
    {"pow", MakeMath<MultivectorMathFunctionEvaluator::POW>},
    {"sqrt", MakeMath<MultivectorMathFunctionEvaluator::SQRT>},
    {"cos", MakeMath<MultivectorMathFunctionEvaluator::COS>},
    {"sin", MakeMath<MultivectorMathFunctionEvaluator::SIN>},
    {"tan", MakeMath<MultivectorMathFunctionEvaluator::TAN>},
    {"abs", MakeMath<MultivectorMathFunctionEvaluator::ABS>},
    {"acos", MakeMath<MultivectorMathFunctionEvaluator::ACOS>},
    {"asin", MakeMath<MultivectorMathFunctionEvaluator::ASIN>},
};

// The math functions by code: the name, the message for a count other than one and the one for an
// argument that is not a scalar. None where the function has no such message.
struct MathFunctionInfo {
    // Used in messages and also as the key for finding the toolbox operation, so for exp, log and
    // sqrt it must match the toolbox's name.
    const char* name;
    // Null also marks a function without a computation: evaluation then fails before the number of
    // arguments is looked at.
    const char* count;
    // May be null for log and abs, since their arguments that are not scalars are handled before
    // this message would be needed.
    const char* notScalar;
};

// Indexed directly by the function code, so the rows must stay in the order of the enum: SQRT is 3
// and picks the fourth row. A new function needs the same position in both.
const MathFunctionInfo mathFunctions[] = {
    {"exp", "The exp() function takes one and only one argument.",
     "I'm not yet sure how to take the exp() of a multivector not homogenous of grade zero.  Use Tayler "
     "series?"},
    {"log", "The log() function takes one and only one argument.", nullptr},
    {"pow", nullptr, nullptr},
    {"sqrt", "The sqrt() function takes one and only one argument.",
     "I'm not yet sure how to take the square root of a multivector not homogenous of grade zero."},
    {"cos", "The cos() function takes one and only one argument.",
     "Not yet sure how to take the cosine of a multivector.  Use Tayler series?."},
    {"sin", "The sin() function takes one and only one argument.",
     "Not yet sure how to take the sine of a multivector.  Use Tayler series?."},
    {"tan", nullptr, nullptr},
    {"abs", "The abs() function takes one and only one argument.", nullptr},
    {"acos", "The acos() function takes one and only one argument.",
     "Not yet sure how to take the acos() of a multivector.  Use Tayler series?"},
    {"asin", "The asin() function takes one and only one argument.",
     "Not yet sure how to take the asin() of a multivector.  Use Tayler series?"},
};

// The scalar value of a multivector: false when a blade with vectors remains once the zero blades are
// gone; a symbolic coefficient counts as 0.0.
bool ScalarValue(const MultivectorNumber& n, double& value, Environment& env) {
    SumOfBlades sum;
    // The zero blades are removed from a local sum, so the number passed in keeps its blades. With
    // them gone, 3 + 0*e1 counts as the scalar 3.
    if (!n.GetSumOfBlades(sum, env) || !sum.RemoveZeroBlades())
        return false;
    // Stays 0.0 when no blade is left, so a zero multivector is a scalar too.
    value = 0.0;
    for (const Utilities::List::Item* it = sum.blades.head; it; it = it->next) {
        if (static_cast<const Blade*>(it)->Grade() > 0)
            return false;
    }
    // Reading the first blade is enough as long as like blades are merged: a sum without vectors
    // then has at most one blade.
    if (sum.blades.head)
        value = static_cast<const Blade*>(sum.blades.head)->coefficient.NumberValue();
    return true;
}

}  // namespace

// Null for an unknown name is no error; it lets the environment go on to its next lookup. The
// number of arguments is not known here and is checked when the node is evaluated.
FunctionEvaluator* CreateMultivectorFunction(const char* name) {
    if (!name)
        return nullptr;
    for (const FunctionName& function : functionNames) {
        if (std::strcmp(function.name, name) == 0)
            return function.create();
    }
    return nullptr;
}

bool BarFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    const FunctionArgumentEvaluator* argument = GetArgument(0);
    if (!argument) {
        env.AddError("The bar function expects an argument.");
        return false;
    }
    bool ok = false;
    {
        Utilities::ScopeDelete<Number> n(EvaluateIntoNewNumber(*argument, env));
        // From here on the result holds x itself; the steps below replace it with its bar.
        ok = n.object && result.Assign(*n.object, env);
    }
    if (!ok)
        return false;
    // The result's kind is what is tested, because the blades are read from it and put back into
    // it.
    MultivectorNumber* value = AsMultivector(&result);
    if (!value) {
        env.AddError("The bar function can only take the bar of multivector number types.");
        return false;
    }
    // The barred blades are put in canonical order again and like blades merged, so the result is a
    // proper multivector; on failure the result keeps the argument's value.
    SumOfBlades barred;
    if (!barred.AssignBar(value->multivector)) {
        env.AddError("Failed to take the bar!");
        return false;
    }
    value->multivector.TakeBlades(barred);
    return true;
}

bool InverseFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    const FunctionArgumentEvaluator* argument = GetArgument(0);
    if (!argument) {
        env.AddError("The inverse function expects an argument.");
        return false;
    }
    Utilities::ScopeDelete<Number> owned(EvaluateIntoNewNumber(*argument, env));
    Number* n = owned.object;
    if (!n)
        return false;
    // A result of another kind fails without a message, and the inverse is then not attempted.
    bool ok = AsMultivector(&result) != nullptr;
    if (ok && !result.AssignInverse(*n, env)) {
        env.AddError("Failed to take the inverse!");
        ok = false;
    }
    return ok;
}

bool ScalarPartFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // Kept in a variable because two cases share it: the argument is missing, or its value is not
    // a multivector.
    const char* const multivectorExpected =
        "The scalar_part() function expects a multivector as its first argument.";
    const char* const bladeExpected = "The scalar_part() function expects a blade as its second argument.";
    const FunctionArgumentEvaluator* multivectorArgument = GetArgument(0);
    const FunctionArgumentEvaluator* bladeArgument = GetArgument(1);
    if (!multivectorArgument) {
        // The text is passed through "%s" so that it is never read as a format itself.
        env.AddError("%s", multivectorExpected);
        return false;
    }
    if (!bladeArgument) {
        env.AddError("%s", bladeExpected);
        return false;
    }
    Utilities::ScopeDelete<Number> ownedM(EvaluateIntoNewNumber(*multivectorArgument, env));
    // The second argument is evaluated only if the first succeeded, so a failure in the first is
    // not followed by messages from the second.
    Utilities::ScopeDelete<Number> ownedB(ownedM.object ? EvaluateIntoNewNumber(*bladeArgument, env) : nullptr);
    Number* nM = ownedM.object;
    Number* nB = ownedB.object;
    // A null number has already been reported by its argument, so the checks below add a message
    // only while ok is still true.
    bool ok = nM && nB;
    const MultivectorNumber* m = AsMultivector(nM);
    const MultivectorNumber* b = AsMultivector(nB);
    if (ok && !m) {
        env.AddError("%s", multivectorExpected);
        ok = false;
    }
    if (ok && !b) {
        env.AddError("%s", bladeExpected);
        ok = false;
    }
    SumOfBlades sum;
    Blade blade;
    RationalExpression coefficient;
    // A second argument that is not exactly one blade fails without a message.
    ok = ok && m->GetSumOfBlades(sum, env) && b->GetBlade(blade, env);
    // For M = 2 + 3*e1^e2 and B = e1^e2 the coefficient is 3.
    if (ok && !blade.GetCoefficientIn(sum, coefficient)) {
        env.AddError("Failed to calculate a scalar part of the given multivector.");
        ok = false;
    }
    if (ok && !AsMultivector(&result)) {
        env.AddError("The scalar_part() function result can only be put into a multivector number.");
        ok = false;
    }
    // The cast relies on the kind check just above, and the result is not touched before this
    // point.
    return ok && static_cast<MultivectorNumber&>(result).AssignScalar(coefficient, env);
}

bool GradePartFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    const char* const multivectorExpected =
        "The grade_part() function expects a multivector as its second argument.";
    const FunctionArgumentEvaluator* gradeArgument = GetArgument(0);
    const FunctionArgumentEvaluator* multivectorArgument = GetArgument(1);
    if (!gradeArgument) {
        env.AddError("The grade_part() function expects a scalar as its first argument.");
        return false;
    }
    if (!multivectorArgument) {
        env.AddError("%s", multivectorExpected);
        return false;
    }
    Utilities::ScopeDelete<Number> ownedK(EvaluateIntoNewNumber(*gradeArgument, env));
    // Evaluated only after the grade was obtained, as in scalar_part.
    Utilities::ScopeDelete<Number> ownedM(ownedK.object ? EvaluateIntoNewNumber(*multivectorArgument, env)
                                                        : nullptr);
    Number* nk = ownedK.object;
    Number* nM = ownedM.object;
    bool ok = nk && nM;
    double x = 0.0;
    // When this fails x stays 0.0, which passes the integer test below; ok is already false, so
    // just this one message appears.
    if (ok && !nk->GetDouble(x, env)) {
        env.AddError("The grade_part() function failed to get a scalar out of its first given argument.");
        ok = false;
    }
    // A value outside the 32-bit range (or not a number) has no integer to stand for it: it is
    // refused like a fraction, never converted.
    int grade = 0;
    // The range is tested first because converting a double outside it to int32_t is undefined
    // behaviour; && stops before the cast. A nan fails the first comparison. Converting there and
    // back then finds fractions: 2.0 returns as 2.0, but 2.5 becomes 2 and differs.
    bool integral = x >= INT32_MIN && x <= INT32_MAX && static_cast<double>(static_cast<int32_t>(x)) == x;
    if (ok && !integral) {
        env.AddError("The grade_part() function expects an integer as its first argument, not %f.", x);
        ok = false;
    }
    if (ok)
        grade = static_cast<int32_t>(x);
    const MultivectorNumber* m = AsMultivector(nM);
    if (ok && !m) {
        env.AddError("%s", multivectorExpected);
        ok = false;
    }
    SumOfBlades value;
    ok = ok && m->GetSumOfBlades(value, env);
    SumOfBlades part;
    // Starts from null after an earlier failure, so the loop is skipped instead of walking a sum
    // that was not filled.
    for (const Utilities::List::Item* it = ok ? value.blades.head : nullptr; it; it = it->next) {
        const Blade& blade = *static_cast<const Blade*>(it);
        // For grade 2, 1 + e1 + e1^e2 leaves e1^e2. A grade that no blade has, a negative one
        // included, is not an error: the part simply stays empty.
        if (blade.Grade() == grade && !part.AddBlade(blade)) {
            env.AddError("Failed to get the grade %d part out of the given multivectors.", grade);
            ok = false;
            break;
        }
    }
    if (ok && !AsMultivector(&result)) {
        env.AddError("The grade_part() function result can only be put into a multivector number.");
        ok = false;
    }
    // Assigned only once the whole part is collected, so a failure half way never leaves some of
    // the blades in the result.
    return ok && static_cast<MultivectorNumber&>(result).AssignSumOfBlades(part, env);
}

bool MultivectorMathFunctionEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // Tested before the arguments are evaluated, so an unsuitable result costs no work; it fails
    // without a message.
    if (!AsMultivector(&result))
        return false;
    Number** numbers = nullptr;
    int count = 0;
    if (!EvaluateArguments(numbers, count, env))
        return false;
    // Takes charge of the evaluated numbers, so each return below can leave without releasing
    // them.
    ArgumentNumbers owned(numbers, count);
    bool ok = true;
    // An argument that is not a multivector fails without a message: with ok false, all the
    // branches below are passed over.
    for (int i = 0; i < count && ok; ++i) ok = AsMultivector(numbers[i]) != nullptr;
    // The scalar value of the single argument, when there is one and it is a scalar.
    double value = 0.0;
    // The order of the conditions matters: numbers[0] is read only when there is exactly one
    // argument and it is known to be a multivector.
    bool isScalar = ok && count == 1 && ScalarValue(*AsMultivector(numbers[0]), value, env);
    // The constructor accepts any int and the field is public, so the code is checked against the
    // table before it is used as an index.
    bool known =
        mathFunction >= 0 && mathFunction < static_cast<int>(sizeof mathFunctions / sizeof mathFunctions[0]);
    const MathFunctionInfo* info = known ? &mathFunctions[mathFunction] : nullptr;
    // The branches below go from the general refusals to the special cases, and each relies on
    // those before it: past the first one info and its count message exist, and past the second
    // there is exactly one argument.
    if (ok && (!info || !info->count)) {
        ok = false;  // log, pow, tan and unknown codes
    } else if (ok && count != 1) {
        env.AddError("%s", info->count);
        ok = false;
    } else if (ok && !isScalar && mathFunction == ABS) {
        // The magnitude: the square root of the sum of the squares of the coefficients.
        RationalExpression square;
        // For 3*e1 + 4*e2 this gives 9 + 16 = 25, so the value becomes 5. It then goes through the
        // finite check and the assignment at the end like a scalar result.
        ok = AsMultivector(numbers[0])->multivector.GetSquareMagnitude(square);
        value = ok ? std::sqrt(square.NumberValue()) : 0.0;
    } else if (ok && !isScalar && (mathFunction == EXP || mathFunction == LOG || mathFunction == SQRT)) {
        // Of a multivector: the toolbox's exponential, logarithm and square root of versors.
        const ToolboxOperation* operation = FindToolboxOperation(info->name);
        SumOfBlades argument, computed;
        SumOfBlades* arguments[1] = {&argument};
        // The compute functions share one signature with a basis list, and these three are given
        // an empty one.
        Utilities::List noBasis;
        ok = operation && AsMultivector(numbers[0])->GetSumOfBlades(argument, env);
        // FAILED only fills the variable when compute is not called; the test of ok in the next
        // condition keeps it from being reported.
        GeometricAlgebra::ToolboxOutcome outcome =
            ok ? operation->compute(computed, arguments, noBasis) : GeometricAlgebra::ToolboxOutcome::FAILED;
        if (ok && outcome != GeometricAlgebra::ToolboxOutcome::OK) {
            env.AddError("The %s() function %s", info->name, ToolboxOutcomeText(outcome));
            ok = false;
        }
        // Returns here because this result is a sum of blades, while the code at the end assigns a
        // double.
        return ok && static_cast<MultivectorNumber&>(result).AssignSumOfBlades(computed, env);
    } else if (ok && !isScalar) {
        // What remains here is cos, sin, acos and asin, which are computed for scalars only.
        env.AddError("%s", info->notScalar);
        ok = false;
    } else if (ok) {
        // Reached only with a single scalar argument, whose value is replaced by the function's.
        // POW and TAN need no case, having been refused by the first branch.
        switch (mathFunction) {
            case EXP:
                value = std::exp(value);
                break;
            case LOG:
                // Zero gives minus infinity and a negative value nan; both are caught by the
                // finite check below.
                value = std::log(value);
                break;
            case SQRT:
                // A negative value gets its own message, and clearing ok keeps the general one
                // below from following it.
                if (value < 0) {
                    env.AddError("Imaginary number encounted by the sqrt() function!");
                    ok = false;
                } else {
                    value = std::sqrt(value);
                }
                break;
            case COS:
                value = std::cos(value);
                break;
            case SIN:
                value = std::sin(value);
                break;
            case ABS:
                value = std::fabs(value);
                break;
            case ACOS:
                value = std::acos(value);
                break;
            case ASIN:
                value = std::asin(value);
                break;
        }
    }
    // acos and asin outside [-1, 1], exp past the range of a double: a value that is no finite
    // number would enter the exact coefficients as nan or inf, so it is refused.
    if (ok && !std::isfinite(value)) {
        // For example acos(2) is nan and exp(1000) is infinite. Reading info is possible because
        // ok can still be true only if the code was found in the table.
        env.AddError("The %s() function has no finite real value for the given argument.", info->name);
        ok = false;
    }
    return ok && result.AssignDouble(value, env);
}

}  // namespace Vantor
