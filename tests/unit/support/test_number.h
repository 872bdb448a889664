// A double-valued number and an environment over it, so that calculator tests run without the
// geometric algebra; plus knobs that make single steps fail. Test code only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"

namespace TestSupport {

class TestEnvironment;

// Registered under the name "FloatingPointNumber" (a Number). A "$name" text takes the value the
// environment gives the symbol and prints as "$name" until an operation replaces it.
class TestNumber : public Vantor::Number {
  public:
    TestNumber() = default;
    explicit TestNumber(double v) : value(v) {}

    const char* ClassName() const override { return "FloatingPointNumber"; }
    Vantor::Number* Copy(Vantor::Environment& env) const override;
    bool Print(char* buffer, int bufferSize, bool latex, Vantor::Environment& env) const override;
    bool AssignDouble(double v, Vantor::Environment& env) override;
    bool Assign(const Vantor::Number& other, Vantor::Environment& env) override;
    bool AssignString(const char* text, Vantor::Environment& env) override;
    bool GetDouble(double& v, Vantor::Environment& env) const override;
    bool AssignSum(const Vantor::Number& a, const Vantor::Number& b, Vantor::Environment& env) override;
    bool AssignDifference(const Vantor::Number& a, const Vantor::Number& b,
                          Vantor::Environment& env) override;
    bool AssignProduct(const Vantor::Number& a, const Vantor::Number& b, Vantor::Environment& env) override;
    bool AssignQuotient(const Vantor::Number& a, const Vantor::Number& b, Vantor::Environment& env) override;
    bool AssignZero(Vantor::Environment& env) override;
    bool AssignOne(Vantor::Environment& env) override;
    bool IsZero(bool& isZero, Vantor::Environment& env) const override;
    bool ReservedPredicate(bool& result, Vantor::Environment& env) const override;
    bool Compare(const Vantor::Number& other, int& orderCode, Vantor::Environment& env) const override;

    double value = 0;
    std::string symbol;
};

// Registered under "FloatingPointMathFunctionEvaluator" (a FunctionEvaluator). "sum" adds its
// arguments; "fail" reports "fail() was evaluated." and fails; "rev" negates its one argument (the
// node of the "~" hook). Every evaluation is counted in the environment.
class TestFunction : public Vantor::FunctionEvaluator {
  public:
    explicit TestFunction(const char* functionName) : name(functionName) {}
    const char* ClassName() const override { return "FloatingPointMathFunctionEvaluator"; }
    bool EvaluateResult(Vantor::Number& result, Vantor::Environment& env) const override;
    std::string name;
};

// Registered under "FloatingPointMathEnvironment" (an Environment).
class TestEnvironment : public Vantor::Environment {
  public:
    const char* ClassName() const override { return "FloatingPointMathEnvironment"; }
    Vantor::Number* CreateNumber() override;
    Vantor::FunctionEvaluator* CreateFunction(const char* name) override;
    Vantor::Evaluator* CreateConstant(const char* name) override;
    Vantor::Evaluator* CreateBinaryOperator(const char* op, Vantor::Evaluator* left, Vantor::Evaluator* right,
                                            bool& attachOperands) override;
    Vantor::Evaluator* CreateUnaryOperator(const char* op, Vantor::Evaluator* operand,
                                           bool& attachOperands) override;

    // Every message of the error list, oldest first.
    std::vector<std::string> Errors() const;
    // The number stored under a name, or NaN when absent or not a test number.
    double Variable(const char* name) const;
    void Store(const char* name, double v);

    std::map<std::string, double> constants;  // names CreateConstant answers
    std::map<std::string, double> symbols;    // values of "$name" numbers
    std::map<std::string, int> evaluations;   // evaluations of each test function
    bool ordered = true;                      // false: Compare gives no order
    bool isZeroFails = false;
    bool operatorHooks = true;  // "^" and "." as outer and inner product, like a geometric environment
    bool reverseHook = false;   // "~" as the function "rev", taking its operand itself
    // "^" and "~" answered with a constant node (no operation node) for the parser to attach operands to
    bool constantNodeHooks = false;
    int numbersLeft = -1;       // CreateNumber gives none once this reaches 0 (negative: unlimited)
    int numbersCreated = 0;
};

}  // namespace TestSupport
