// The abstract number interface on which every evaluator computes, with the defaults it supplies.
// It knows no operators or syntax; each environment chooses the concrete number type.
#pragma once

#include "calculator/vantor_class.h"

namespace Utilities {
class GrowingText;
}

namespace Vantor {

class Environment;

// The order codes of Compare.
enum OrderCode { ORDER_NONE = 0, ORDER_GREATER = 1, ORDER_LESS = 2, ORDER_EQUAL = 3 };

// Every operation receives the active environment last, for messages and scratch numbers. Operands are
// borrowed and read only; the number whose operation is called receives the result. Truth values are
// numbers: false is zero (AssignZero), true is anything IsZero calls non-zero (AssignOne).
class Number : public VantorClass {
  public:
    const char* ClassName() const override { return "Number"; }
    ~Number() override;

    virtual Number* Copy(Environment& env) const = 0;
    virtual bool Print(char* buffer, int bufferSize, bool latex, Environment& env) const = 0;
    // Appends the whole text, of any length; false (text as it was) when it cannot print. The default
    // prints through Print into a buffer of Environment::printBufferSize characters.
    virtual bool PrintWhole(Utilities::GrowingText& text, bool latex, Environment& env) const;
    virtual bool AssignDouble(double value, Environment& env) = 0;
    virtual bool Assign(const Number& other, Environment& env) = 0;
    virtual bool AssignString(const char* text, Environment& env) = 0;
    virtual bool GetDouble(double& value, Environment& env) const = 0;
    // Not const: a number whose value is computed on request (a string number) may cache its work.
    virtual bool AssignTo(Number& target, Environment& env);
    virtual bool AssignSum(const Number& a, const Number& b, Environment& env) = 0;
    virtual bool AssignDifference(const Number& a, const Number& b, Environment& env) = 0;
    virtual bool AssignProduct(const Number& a, const Number& b, Environment& env) = 0;
    virtual bool AssignQuotient(const Number& a, const Number& b, Environment& env) = 0;
    virtual bool AssignZero(Environment& env) = 0;
    virtual bool AssignOne(Environment& env) = 0;
    virtual bool IsZero(bool& isZero, Environment& env) const = 0;
    virtual bool ReservedPredicate(bool& result, Environment& env) const = 0;
    virtual bool Compare(const Number& other, int& orderCode, Environment& env) const;
    virtual bool AssignDerivative(const Number& source, const char* variableName, Environment& env);
    virtual bool AssignAntiDerivative(const Number& source, const char* variableName, Environment& env);
    virtual bool AssignNegation(const Number& a, Environment& env);
    virtual bool AssignInverse(const Number& a, Environment& env);
    virtual bool AssignInnerProduct(const Number& a, const Number& b, Environment& env);
    virtual bool AssignOuterProduct(const Number& a, const Number& b, Environment& env);

    // Chains of sums and differences (a + b - c + ...) built in place: a number that answers true to
    // AddsInPlace takes each further operand with AddInPlace (which may empty the operand) and is an
    // ordinary number again after FinishAdding. The default adds through a copy, node by node.
    virtual bool AddsInPlace() const { return false; }
    // True when Assign(*this) into a new number of the same class gives exactly this value, so that an
    // operation may read this number where it would read such a copy (a constant's value is read so).
    virtual bool ReadsAsItsCopy() const { return false; }
    // Assign(source), but the value may be taken over instead of copied: source then holds anything.
    virtual bool AssignTaking(Number& source, Environment& env) { return Assign(source, env); }
    virtual bool AddInPlace(Number& operand, bool subtract, Environment& env);
    virtual void FinishAdding() {}
};

}  // namespace Vantor
