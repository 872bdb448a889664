// The calculator's number whose value is a multivector: the calculator's operators become sums, the
// geometric product, the product with an inverse, inner and outer products. Syntax is not its concern.
#pragma once

#include "calculator/number.h"
#include <memory>

#include "geometry/blade_accumulator.h"
#include "geometry/sum_of_blades.h"

namespace Vantor {

// The sums, products, quotient, inverse, derivatives and AssignScalar fail with a message naming the
// operation when their result would hold a coefficient that is no finite double (an overflow), and
// AssignSumOfBlades refuses such a value.
class MultivectorNumber : public Number {
  public:
    MultivectorNumber() = default;
    explicit MultivectorNumber(const GeometricAlgebra::Vector& vector);
    explicit MultivectorNumber(const GeometricAlgebra::Blade& blade);
    explicit MultivectorNumber(const GeometricAlgebra::SumOfBlades& sum);
    ~MultivectorNumber() override = default;

    const char* ClassName() const override { return "MultivectorNumber"; }

    Number* Copy(Environment& env) const override;
    bool Print(char* buffer, int bufferSize, bool latex, Environment& env) const override;
    bool PrintWhole(Utilities::GrowingText& text, bool latex, Environment& env) const override;
    bool AssignDouble(double value, Environment& env) override;
    bool Assign(const Number& other, Environment& env) override;
    // "$name" is the symbolic scalar name; any other text is read as a decimal number (hexadecimal
    // and numbers beyond the range of a double are refused with a message, a text that is no number
    // reads as 0).
    bool AssignString(const char* text, Environment& env) override;
    bool GetDouble(double& value, Environment& env) const override;
    bool AssignSum(const Number& a, const Number& b, Environment& env) override;
    bool AssignDifference(const Number& a, const Number& b, Environment& env) override;
    bool AssignProduct(const Number& a, const Number& b, Environment& env) override;
    bool AssignQuotient(const Number& a, const Number& b, Environment& env) override;
    bool AssignZero(Environment& env) override;
    bool AssignOne(Environment& env) override;
    bool IsZero(bool& isZero, Environment& env) const override;
    bool ReservedPredicate(bool& result, Environment& env) const override;
    bool Compare(const Number& other, int& orderCode, Environment& env) const override;
    bool AssignDerivative(const Number& source, const char* variableName, Environment& env) override;
    bool AssignAntiDerivative(const Number& source, const char* variableName, Environment& env) override;
    bool AssignNegation(const Number& a, Environment& env) override;
    bool AssignInverse(const Number& a, Environment& env) override;
    bool AssignInnerProduct(const Number& a, const Number& b, Environment& env) override;
    bool AssignOuterProduct(const Number& a, const Number& b, Environment& env) override;
    // Sums of chains go into a blade accumulator, which the number holds until FinishAdding.
    bool AddsInPlace() const override { return true; }
    bool AddInPlace(Number& operand, bool subtract, Environment& env) override;
    void FinishAdding() override;
    // Blades canonical, none with the coefficient 0, sort keys strictly ascending: as Assign copies them.
    bool ReadsAsItsCopy() const override;
    bool AssignTaking(Number& source, Environment& env) override;

    bool AssignSumOfBlades(const GeometricAlgebra::SumOfBlades& sum, Environment& env);
    bool AssignScalar(const ScalarAlgebra::RationalExpression& coefficient, Environment& env);
    bool GetSumOfBlades(GeometricAlgebra::SumOfBlades& sum, Environment& env) const;
    bool GetBlade(GeometricAlgebra::Blade& blade, Environment& env) const;

    // Reading the value as a scalar drops zero blades first; the value itself does not change, so
    // this is allowed on a number that is otherwise only read.
    mutable GeometricAlgebra::SumOfBlades multivector;

  private:
    std::unique_ptr<GeometricAlgebra::BladeAccumulator> adding_;
    // Whether this environment prints multivector numbers; a message says why not.
    bool CanPrint(Environment& env) const;
    enum class BinaryOperation { Sum, Difference, Product, Quotient, Inner, Outer };
    bool ApplyBinary(BinaryOperation operation, const Number& a, const Number& b, Environment& env);
};

}  // namespace Vantor
