// Multivector numbers: how the calculator's number interface maps onto the multivector operations,
// with the messages the calculator reports. Parsing and operators are the environment's business.
#include "gacalc/multivector_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "calculator/environment.h"
#include "containers/growing_text.h"
#include "containers/quoted_text.h"
#include "gacalc/geometric_algebra_environment.h"
#include "geometry/one_blade_products.h"

namespace Vantor {

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;

namespace {

// Tests the class name before the cast and gives null for a number of another class. ApplyBinary,
// Compare and the derivatives turn that null into a plain false, Assign into a message.
const MultivectorNumber* AsMultivector(const Number& n) {
    return n.IsTypeOf("MultivectorNumber") ? static_cast<const MultivectorNumber*>(&n) : nullptr;
}

// Looks at the coefficients of the terms only. An expression without terms has none to reject and
// counts as finite.
bool IsFinite(const ScalarAlgebra::Expression& e) {
    for (const Utilities::List::Item* it = e.terms.head; it; it = it->next) {
        if (!std::isfinite(static_cast<const ScalarAlgebra::Expression::Term*>(it)->coefficient))
            return false;
    }
    return true;
}

// Every coefficient of every blade, numerators and denominators, is a finite double.
bool IsFinite(const SumOfBlades& m) {
    for (const Utilities::List::Item* it = m.blades.head; it; it = it->next) {
        const RationalExpression& c = static_cast<const Blade*>(it)->coefficient;
        if (!IsFinite(c.numerator) || !IsFinite(c.denominator))
            return false;
    }
    return true;
}

// An operation whose exact result left the range of a double fails rather than hold inf or nan.
bool CheckFinite(const SumOfBlades& m, const char* operation, Environment& env) {
    // The operations call this after the result has moved into the number, so on failure the
    // number already holds the overflowed value and the caller must go by the return value.
    if (IsFinite(m))
        return true;
    env.AddError("The %s overflows the range of a double.", operation);
    return false;
}

enum class Reading { Number, NotANumber, Hexadecimal, Overflow };

// The decimal number at the start of a text: blanks, a sign, digits with an optional fraction, and an
// exponent (e or E, an optional sign, digits) when digits follow the e. What follows is ignored (2x
// reads as 2); a text without leading digits is not a number. Hexadecimal texts and words such as inf
// or nan are never read, and a number beyond the range of a double is reported, not made infinite.
Reading ReadDecimal(const char* text, double& value) {
    value = 0.0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Kept in front of the sign, so that the text cut out for strtod below still carries it.
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    // Tested after the sign, so -0x10 is refused like 0x10. p[1] is read only when p[0] is the
    // character 0, which keeps the look-ahead inside the text.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return Reading::Hexadecimal;
    // Set by a digit on either side of the point: "5." reads as 5 and ".5" as 0.5, while "." or
    // "-" alone is not a number.
    bool digits = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) digits = true;
    if (*p == '.') {
        for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) digits = true;
    }
    if (!digits)
        return Reading::NotANumber;
    if (*p == 'e' || *p == 'E') {
        // A second pointer looks ahead, and p moves on only when the exponent has a digit. "2e+x"
        // therefore leaves p behind the 2 and reads as 2, while "2e+3x" reads as 2000.
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            p = q;
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    // strtod gets exactly the characters scanned above, so its own wider syntax (hexadecimal, inf,
    // nan) can't come into play.
    const std::string decimal(start, p);
    value = std::strtod(decimal.c_str(), nullptr);
    // strtod answers an overflow with an infinite value, so 1e400 ends here as Overflow. A number
    // too small for a double, such as 1e-400, stays finite and counts as read.
    return std::isfinite(value) ? Reading::Number : Reading::Overflow;
}

}  // namespace

MultivectorNumber::MultivectorNumber(const GeometricAlgebra::Vector& vector) {
    multivector.AssignVector(vector);
}

MultivectorNumber::MultivectorNumber(const Blade& blade) {
    multivector.AddBlade(blade);
}

MultivectorNumber::MultivectorNumber(const SumOfBlades& sum) {
    multivector.AddSum(sum);
}

// Copies the blades only. A sum still being gathered in adding_ does not go into the copy, so
// FinishAdding has to come first if it is to count.
Number* MultivectorNumber::Copy(Environment&) const {
    Utilities::ScopeDelete<MultivectorNumber> copy(new MultivectorNumber);
    copy.object->multivector.Assign(multivector);
    MultivectorNumber* made = copy.object;
    // Clearing the guard's pointer hands the new number to the caller, who owns it from here. Left
    // set, the guard would still hold the object being returned.
    copy.object = nullptr;
    return made;
}

// The class test must come first, since the cast below it relies on it. Each refusal adds its own
// message, so the two print methods just return false after it.
bool MultivectorNumber::CanPrint(Environment& env) const {
    if (!env.IsTypeOf("GeometricAlgebraEnvironment")) {
        env.AddError("Multivector numbers can't be printed in a non-geometric-algebra environment.");
        return false;
    }
    if (static_cast<GeometricAlgebraEnvironment&>(env).displayMode != 0) {
        env.AddError("Multivector number display mode is unknown.");
        return false;
    }
    return true;
}

bool MultivectorNumber::PrintWhole(Utilities::GrowingText& text, bool latex, Environment& env) const {
    if (!CanPrint(env))
        return false;
    // The text grows as needed here, while Print writes into a buffer of a fixed size given by the
    // caller. The checks and the failure message are the same for both.
    if (!multivector.Print(text, latex ? ScalarAlgebra::PRINT_LATEX : ScalarAlgebra::PRINT_PLAIN)) {
        env.AddError("Failed to print multivector!");
        return false;
    }
    return true;
}

bool MultivectorNumber::Print(char* buffer, int bufferSize, bool latex, Environment& env) const {
    if (!CanPrint(env))
        return false;
    if (!multivector.Print(buffer, bufferSize,
                           latex ? ScalarAlgebra::PRINT_LATEX : ScalarAlgebra::PRINT_PLAIN)) {
        env.AddError("Failed to print multivector!");
        return false;
    }
    return true;
}

bool MultivectorNumber::AssignDouble(double value, Environment& env) {
    if (!multivector.AssignNumber(value)) {
        env.AddError("Failed to assign scalar %f to multivector.", value);
        return false;
    }
    return true;
}

bool MultivectorNumber::Assign(const Number& other, Environment& env) {
    const MultivectorNumber* source = AsMultivector(other);
    if (!source) {
        env.AddError("Cannot assign anything but a multivector-type number to such a number.");
        return false;
    }
    // Without this test the AssignZero below would empty the source before it is read, and x = x
    // would lose the value.
    if (source == this)
        return true;
    // AddSum adds to what is there, so the old value has to go first. If AddSum then fails, the
    // old value is already lost.
    multivector.AssignZero();
    if (!multivector.AddSum(source->multivector)) {
        env.AddError("Failed to assign one multivector to another!");
        return false;
    }
    return true;
}

bool MultivectorNumber::AssignString(const char* text, Environment& env) {
    // Only a dollar sign in the very first place makes a variable. " $x" with a leading blank goes
    // to ReadDecimal, finds no digits and becomes 0.
    if (text[0] == '$') {
        if (!multivector.AssignVariable(text + 1)) {
            env.AddError("Failed to assign scalar \"%s\" to multivector.", text + 1);
            return false;
        }
        return true;
    }
    double value = 0.0;
    switch (ReadDecimal(text, value)) {
        case Reading::Number:
        // ReadDecimal sets value to 0 before it scans, so a text without a number reaches
        // AssignDouble as 0 and is no error.
        case Reading::NotANumber:  // reads as 0
            break;
        case Reading::Hexadecimal:
            env.AddError("The number \"%s\" is not decimal: hexadecimal numbers are not read.",
                         Utilities::QuotedText(text).c_str());
            return false;
        case Reading::Overflow:
            env.AddError("The number \"%s\" is beyond the range of a double.", Utilities::QuotedText(text).c_str());
            return false;
    }
    return AssignDouble(value, env);
}

// Fails without a message, leaving value untouched, when a blade of grade above 0 remains. Callers
// can thus use it to ask whether the number is a scalar.
bool MultivectorNumber::GetDouble(double& value, Environment&) const {
    // Dropping zero blades first lets a value such as 3 + 0*e1 read as 3, where the grade test
    // below would otherwise stop at the e1 blade.
    multivector.RemoveZeroBlades();
    for (auto* it = multivector.blades.head; it; it = it->next) {
        if (static_cast<Blade*>(it)->Grade() > 0)
            return false;
    }
    // The empty multivector is the number 0 and has no head blade to read, so it is answered
    // before the line that uses the head.
    value = 0.0;
    if (multivector.blades.count == 0)
        return true;
    value = static_cast<Blade*>(multivector.blades.head)->coefficient.NumberValue();
    return true;
}

// All six binary operators end here. Each case fills a local result, which then moves into this
// number, so either operand may be this number itself. Operands of another class give false
// without a message.
bool MultivectorNumber::ApplyBinary(BinaryOperation operation, const Number& a, const Number& b,
                                    Environment& env) {
    const MultivectorNumber* x = AsMultivector(a);
    const MultivectorNumber* y = AsMultivector(b);
    if (!x || !y)
        return false;
    // The result is built apart from the operands, so x = x * x squares the old value.
    SumOfBlades result;
    bool ok = false;
    switch (operation) {
        case BinaryOperation::Sum:
            ok = result.AddSum(x->multivector) && result.AddSum(y->multivector);
            break;
        case BinaryOperation::Difference: {
            // a - b is computed as a + (-b). The negation goes into a number of its own, because y
            // is only lent and must keep its sign.
            MultivectorNumber negated;
            ok = negated.AssignNegation(*y, env) && result.AddSum(x->multivector) &&
                 result.AddSum(negated.multivector);
            break;
        }
        case BinaryOperation::Product:
            // The one-blade routine is tried first. When it returns false, the general product is
            // computed into the same result. The last argument chooses the product: false for the
            // geometric one here, true for the outer one below.
            ok = GeometricAlgebra::AssignOneBladeProduct(result, x->multivector, y->multivector, false) ||
                 result.AssignGeometricProduct(x->multivector, y->multivector);
            break;
        case BinaryOperation::Quotient: {
            // a / b is a times the inverse of b, with the inverse on the right. The order matters
            // because the geometric product does not commute. AssignInverse adds its own message
            // when b can't be inverted.
            MultivectorNumber inverse;
            ok = inverse.AssignInverse(*y, env) &&
                 result.AssignGeometricProduct(x->multivector, inverse.multivector);
            break;
        }
        case BinaryOperation::Inner:
            ok = result.AssignInnerProduct(x->multivector, y->multivector);
            break;
        case BinaryOperation::Outer:
            ok = GeometricAlgebra::AssignOneBladeProduct(result, x->multivector, y->multivector, true) ||
                 result.AssignOuterProduct(x->multivector, y->multivector);
            break;
    }
    // Done even when the operation failed, so the target does not keep its old value after an
    // error.
    multivector.TakeBlades(result);
    if (!ok)
        return false;
    // Indexed by the value of BinaryOperation, so the texts must stay in the order of the enum:
    // Inner is 4 and picks "inner product". A new operation needs its name at the same place.
    static const char* const names[] = {"sum",      "difference",    "geometric product",
                                        "quotient", "inner product", "outer product"};
    return CheckFinite(multivector, names[static_cast<int>(operation)], env);
}

// The first call puts the current value into a new accumulator, later calls only add operands. For
// x + y - z it takes x and y, then z with subtract set. Until FinishAdding writes the total back,
// multivector is not the value of the sum.
bool MultivectorNumber::AddInPlace(Number& operand, bool subtract, Environment&) {
    const MultivectorNumber* y = AsMultivector(operand);
    if (!y)
        return false;
    if (!adding_) {
        adding_.reset(new GeometricAlgebra::BladeAccumulator);
        if (!adding_->Take(multivector, false))
            return false;
    }
    return adding_->Take(y->multivector, subtract);
}

// Does nothing when no sum is open, so it may be called at any time. Dropping the accumulator
// afterwards means a later AddInPlace starts again from the finished value.
void MultivectorNumber::FinishAdding() {
    if (!adding_)
        return;
    adding_->Finish(multivector);
    adding_.reset();
}

bool MultivectorNumber::ReadsAsItsCopy() const {
    // While a sum is open the blades in multivector are not yet the total, so they can't stand for
    // the number's value.
    if (adding_)
        return false;
    for (const Utilities::List::Item* it = multivector.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        // A zero that is not the number 0 (0 over a polynomial) is excluded too: reading a value as a
        // scalar removes such blades, which must not happen to a value read in place.
        if (!blade->canonical || blade->coefficient.EqualsNumber(0.0) || blade->coefficient.IsZero())
            return false;
        // Strictly ascending also rules out two neighbours with equal sort keys, not only a wrong
        // order. An empty multivector or a single blade has no pair to compare.
        if (it->next && it->CompareTo(it->next) != Utilities::LessThan)
            return false;
    }
    return true;
}

// Meant for a source that is not needed any more, since its blades may be moved out. A source that
// is this number, or that would not read as its copy, goes through Assign and keeps its value.
bool MultivectorNumber::AssignTaking(Number& source, Environment& env) {
    // A value that Assign would copy blade for blade is moved instead.
    if (source.IsTypeOf("MultivectorNumber") && &source != this && source.ReadsAsItsCopy()) {
        multivector.TakeBlades(static_cast<MultivectorNumber&>(source).multivector);
        return true;
    }
    return Assign(source, env);
}

bool MultivectorNumber::AssignSum(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Sum, a, b, env);
}

bool MultivectorNumber::AssignDifference(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Difference, a, b, env);
}

bool MultivectorNumber::AssignProduct(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Product, a, b, env);
}

bool MultivectorNumber::AssignQuotient(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Quotient, a, b, env);
}

bool MultivectorNumber::AssignInnerProduct(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Inner, a, b, env);
}

bool MultivectorNumber::AssignOuterProduct(const Number& a, const Number& b, Environment& env) {
    return ApplyBinary(BinaryOperation::Outer, a, b, env);
}

bool MultivectorNumber::AssignZero(Environment&) {
    multivector.AssignZero();
    return true;
}

bool MultivectorNumber::AssignOne(Environment&) {
    // AddBlade adds to the blades already there. Without this step a number holding 2*e1 would
    // become 1 + 2*e1.
    multivector.AssignZero();
    Blade one;
    one.AssignScalar(RationalExpression(1.0));
    return multivector.AddBlade(one);
}

bool MultivectorNumber::IsZero(bool& isZero, Environment&) const {
    // A blade with a zero coefficient still counts: only the empty multivector is false.
    isZero = multivector.blades.count == 0;
    return true;
}

// Fails on every call, without a message. The result is still set, so the caller's variable is
// defined.
bool MultivectorNumber::ReservedPredicate(bool& result, Environment&) const {
    result = false;
    return false;
}

bool MultivectorNumber::Compare(const Number& other, int& orderCode, Environment& env) const {
    const MultivectorNumber* that = AsMultivector(other);
    if (!that)
        return false;
    // As in GetDouble, zero blades go first on both sides, so that 0*e1 does not make an operand
    // count as a vector and fail the grade test.
    multivector.RemoveZeroBlades();
    that->multivector.RemoveZeroBlades();
    for (const SumOfBlades* m : {&multivector, &that->multivector}) {
        for (auto* it = m->blades.head; it; it = it->next) {
            if (static_cast<Blade*>(it)->Grade() > 0) {
                env.AddError(
                    "How do you compare one multivector to another when one or both of them is/are not "
                    "homogeneous "
                    "of grade zero?");
                return false;
            }
        }
    }
    double mine = 0.0, theirs = 0.0;
    // When either side gives no number, the comparison fails without a message and orderCode stays
    // as the caller left it.
    if (!multivector.GetNumber(mine) || !that->multivector.GetNumber(theirs))
        return false;
    // The code tells how this number stands to the other: 2 compared with 3 gives ORDER_LESS.
    if (mine == theirs) {
        orderCode = ORDER_EQUAL;
    } else if (mine < theirs) {
        orderCode = ORDER_LESS;
    } else if (mine > theirs) {
        orderCode = ORDER_GREATER;
    } else {
        // Unordered (a NaN): the caller still gets a defined code.
        orderCode = ORDER_NONE;
    }
    return true;
}

bool MultivectorNumber::AssignDerivative(const Number& source, const char* variableName, Environment& env) {
    const MultivectorNumber* x = AsMultivector(source);
    if (!x)
        return false;
    // Built apart from the source, so a number can be replaced by its own derivative.
    // AssignAntiDerivative works the same way.
    SumOfBlades result;
    bool ok = result.AssignDerivative(x->multivector, variableName);
    multivector.TakeBlades(result);
    return ok && CheckFinite(multivector, "derivative", env);
}

bool MultivectorNumber::AssignAntiDerivative(const Number& source, const char* variableName,
                                             Environment& env) {
    const MultivectorNumber* x = AsMultivector(source);
    if (!x)
        return false;
    SumOfBlades result;
    bool ok = result.AssignAntiDerivative(x->multivector, variableName);
    multivector.TakeBlades(result);
    return ok && CheckFinite(multivector, "antiderivative", env);
}

// Copies the operand into this number and then changes the signs in place. When a is this number,
// Assign returns at once and the value is negated where it stands.
bool MultivectorNumber::AssignNegation(const Number& a, Environment& env) {
    const MultivectorNumber* x = AsMultivector(a);
    if (!x)
        return false;
    if (!Assign(*x, env))
        return false;
    // Made at the first blade that needs a real product and used again for the rest. A value with
    // plain numbers only, such as 3 + 2*e1, never builds it.
    std::unique_ptr<RationalExpression> minusOne;
    for (auto* it = multivector.blades.head; it; it = it->next) {
        RationalExpression& c = static_cast<Blade*>(it)->coefficient;
        // A plain number c over 1 becomes -c over 1, as the product with -1 makes it (exactly: the
        // sign alone changes), without building that product.
        auto* term = static_cast<ScalarAlgebra::Expression::Term*>(c.numerator.terms.head);
        // The count is tested before term is used, because an empty numerator has no head term.
        // 3*e1 passes and becomes -3*e1 directly; x*e1 has a variable in its term and goes through
        // Scale.
        if (c.numerator.terms.count == 1 && term->variables.count == 0 && c.HasUnitDenominator()) {
            term->coefficient = -term->coefficient;
            continue;
        }
        if (!minusOne)
            minusOne.reset(new RationalExpression(-1.0));
        if (!static_cast<Blade*>(it)->Scale(*minusOne))
            return false;
    }
    return true;
}

bool MultivectorNumber::AssignInverse(const Number& a, Environment& env) {
    const MultivectorNumber* x = AsMultivector(a);
    if (!x)
        return false;
    SumOfBlades result;
    // Starts as found, so a computation that fails without naming a cause ends in the general
    // message below and is not called singular.
    SumOfBlades::InverseResult inverseResult = SumOfBlades::INVERSE_FOUND;
    bool computed = result.AssignGeometricInverse(x->multivector, SumOfBlades::RIGHT_INVERSE, inverseResult);
    multivector.TakeBlades(result);
    // Both are needed: the computation must have run through, and it must have found an inverse.
    // Only then is the range checked.
    if (computed && inverseResult == SumOfBlades::INVERSE_FOUND)
        return CheckFinite(multivector, "inverse", env);
    if (inverseResult == SumOfBlades::SINGULAR) {
        env.AddError("The multivector that you tried to invert is not invertable.");
    } else {
        env.AddError("An error occured while trying to calculate the inverse of the multivector.");
    }
    return false;
}

bool MultivectorNumber::AssignSumOfBlades(const SumOfBlades& sum, Environment& env) {
    // A value computed elsewhere (a function of the toolbox) is checked as the operations' results are.
    if (!IsFinite(sum)) {
        env.AddError("The result overflows the range of a double.");
        return false;
    }
    // The sum is copied here first and taken over only once that has worked. A refused or failed
    // assignment therefore leaves the old value, and sum may be this number's own multivector.
    SumOfBlades result;
    if (!result.AddSum(sum)) {
        env.AddError("Failed to assign sum of blades to multivector number.");
        return false;
    }
    multivector.TakeBlades(result);
    return true;
}

bool MultivectorNumber::AssignScalar(const RationalExpression& coefficient, Environment& env) {
    // The coefficient is stored before it is checked, so after an overflow message the number
    // holds the refused value.
    return multivector.AssignScalar(coefficient) && CheckFinite(multivector, "scalar part", env);
}

bool MultivectorNumber::GetSumOfBlades(SumOfBlades& sum, Environment&) const {
    // Clearing sum would empty the source if both were the same object; it already holds the
    // value, so there is nothing to do.
    if (&sum == &multivector)
        return true;
    sum.AssignZero();
    return sum.AddSum(multivector);
}

bool MultivectorNumber::GetBlade(Blade& blade, Environment&) const {
    // Counts the blades as stored, without dropping zero ones first. The empty multivector has no
    // blade to give and fails like a sum of two, without a message.
    if (multivector.blades.count != 1)
        return false;
    return blade.Assign(*static_cast<const Blade*>(multivector.blades.head));
}

}  // namespace Vantor
