// The defaults of the number interface: negation and inverse through a scratch number, no order,
// no calculus, printing into a growing text through a fixed buffer, and the messages of the products a
// number type does not implement.
#include "calculator/number.h"

#include <vector>

#include "calculator/environment.h"
#include "containers/growing_text.h"

namespace Vantor {

Number::~Number() = default;

bool Number::PrintWhole(Utilities::GrowingText& text, bool latex, Environment& env) const {
    std::vector<char> buffer(Environment::printBufferSize, '\0');
    if (!Print(buffer.data(), Environment::printBufferSize, latex, env))
        return false;
    // Ends the text inside the buffer even if Print filled it to the last character.
    buffer.back() = '\0';
    return text.Append(buffer.data());
}

bool Number::AssignTo(Number& target, Environment& env) {
    return target.Assign(*this, env);
}

// Success with ORDER_NONE means the numbers have no order, so callers must look at the code as
// well as the return value.
bool Number::Compare(const Number&, int& orderCode, Environment&) const {
    orderCode = ORDER_NONE;
    return true;
}

// Fails without adding a message, unlike the products below; the same holds for the
// antiderivative.
bool Number::AssignDerivative(const Number&, const char*, Environment&) {
    return false;
}

bool Number::AssignAntiDerivative(const Number&, const char*, Environment&) {
    return false;
}

// Computes 0 - a with a scratch zero of the environment's type: for 5 it is 0 - 5 = -5.
bool Number::AssignNegation(const Number& a, Environment& env) {
    Utilities::ScopeDelete<Number> zero(env.CreateNumber());
    if (!zero.object)
        return false;
    return zero.object->AssignZero(env) && AssignDifference(*zero.object, a, env);
}

// Computes 1 / a, so 4 gives 1 / 4; how a zero divisor is treated is left to AssignQuotient.
bool Number::AssignInverse(const Number& a, Environment& env) {
    Utilities::ScopeDelete<Number> one(env.CreateNumber());
    if (!one.object)
        return false;
    return one.object->AssignOne(env) && AssignQuotient(*one.object, a, env);
}

bool Number::AssignInnerProduct(const Number&, const Number&, Environment& env) {
    env.AddError("The derived class did not implement the inner product.");
    return false;
}

bool Number::AssignOuterProduct(const Number&, const Number&, Environment& env) {
    env.AddError("The derived class did not implement the outer product.");
    return false;
}

// The copy keeps the old value as left operand while this number is overwritten: 7 with operand 2
// and subtract set becomes 7 - 2 = 5. If the copy cannot be made, nothing is assigned.
bool Number::AddInPlace(Number& operand, bool subtract, Environment& env) {
    Number* copy = Copy(env);
    if (!copy)
        return false;
    bool ok = subtract ? AssignDifference(*copy, operand, env) : AssignSum(*copy, operand, env);
    delete copy;
    return ok;
}

}  // namespace Vantor
