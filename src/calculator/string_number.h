// The calculator's own number type: an unevaluated expression text, parsed once and evaluated on request
// in the environment at hand. It does no arithmetic of its own.
#pragma once

#include "calculator/number.h"

namespace Vantor {

class Evaluator;

// Invariant: whenever text changes, cachedTree is deleted and cacheValid cleared; the tree is rebuilt
// only by the next Refresh. A cached tree was parsed from exactly the current text.
class StringNumber : public Number {
  public:
    static constexpr int scratchSize = 512;
    static constexpr int maxRecursionDepth = 10;

    StringNumber() = default;
    StringNumber(const StringNumber&) = delete;
    StringNumber& operator=(const StringNumber&) = delete;
    ~StringNumber() override;

    const char* ClassName() const override { return "StringNumber"; }
    Number* Copy(Environment& env) const override;
    // Fails, leaving a cut NUL-terminated prefix, when the buffer is shorter than the text.
    bool Print(char* buffer, int bufferSize, bool latex, Environment& env) const override;
    bool PrintWhole(Utilities::GrowingText& text, bool latex, Environment& env) const override;
    bool AssignDouble(double value, Environment& env) override;
    // Another number's printed form that does not fit the 511 characters of the scratch buffer is
    // refused, never cut.
    bool Assign(const Number& other, Environment& env) override;
    bool AssignString(const char* newText, Environment& env) override;
    bool GetDouble(double& value, Environment& env) const override;
    bool AssignTo(Number& target, Environment& env) override;
    bool AssignSum(const Number& a, const Number& b, Environment& env) override;
    bool AssignDifference(const Number& a, const Number& b, Environment& env) override;
    bool AssignProduct(const Number& a, const Number& b, Environment& env) override;
    bool AssignQuotient(const Number& a, const Number& b, Environment& env) override;
    bool AssignZero(Environment& env) override;
    bool AssignOne(Environment& env) override;
    bool IsZero(bool& isZero, Environment& env) const override;
    bool ReservedPredicate(bool& result, Environment& env) const override;
    bool AssignDerivative(const Number& source, const char* variableName, Environment& env) override;
    bool AssignAntiDerivative(const Number& source, const char* variableName, Environment& env) override;

    // Makes cachedTree match text.
    bool Refresh(Environment& env);
    // Evaluates the text into target; at most ten string evaluations nest, process-wide.
    bool Evaluate(Number& target, Environment& env);

    // The string evaluations in progress in the process.
    static int RecursionDepth();

    char* text = nullptr;
    Evaluator* cachedTree = nullptr;
    bool cacheValid = false;
};

}  // namespace Vantor
