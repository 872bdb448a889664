// The unary and binary operation nodes of the expression language: arithmetic, string execution,
// comparison, logic, assignment and composite variable names. Leaves and functions are in evaluator.h.
#pragma once

#include "calculator/evaluator.h"

namespace Vantor {

class UnaryOperationEvaluator : public Evaluator {
  public:
    ~UnaryOperationEvaluator() override;
    const char* ClassName() const override { return "UnaryOperationEvaluator"; }
    UnaryOperationEvaluator* AsUnaryOperation() override { return this; }
    // The operand's value in a new number of the operand's kind; none and false on failure. With read
    // given, a constant operand that reads as its copy is not copied: *read is its value, and the new
    // number stays empty.
    bool EvaluateOperand(Environment& env, Number*& number, const Number** read = nullptr) const;

    Evaluator* operand = nullptr;
};

// The prefix '#': executes a string number, and is the plain value of anything else.
class UnaryStringExecutionEvaluator : public UnaryOperationEvaluator {
  public:
    const char* ClassName() const override { return "UnaryStringExecutionEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

class UnaryArithmeticOperationEvaluator : public UnaryOperationEvaluator {
  public:
    enum { NEGATION = 1, INVERSE = 2 };
    explicit UnaryArithmeticOperationEvaluator(int code) : operation(code) {}
    const char* ClassName() const override { return "UnaryArithmeticOperationEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;

    int operation;
};

class BinaryOperationEvaluator : public Evaluator {
  public:
    ~BinaryOperationEvaluator() override;
    const char* ClassName() const override { return "BinaryOperationEvaluator"; }
    BinaryOperationEvaluator* AsBinaryOperation() override { return this; }
    const BinaryOperationEvaluator* AsBinaryOperation() const override { return this; }
    // Both operands in new numbers of this node's kind (in practice the environment's default), left
    // first; on failure both are deleted and none.
    bool EvaluateOperands(Environment& env, Number*& leftNumber, Number*& rightNumber) const;

    // A combining node's value is Combine of its operands' values (arithmetic, comparisons, logic);
    // its EvaluateResult is EvaluateCombination, which also takes its combining operands over.
    virtual bool CombinesOperands() const { return false; }
    // A combining node that evaluates into this target better by its own EvaluateResult (a chain of
    // sums into a number that adds in place): EvaluateCombination calls it instead of taking it over.
    virtual bool EvaluatesItselfInto(const Number&) const { return false; }
    virtual bool Combine(Number& result, const Number& a, const Number& b, Environment& env) const;

    Evaluator* left = nullptr;
    Evaluator* right = nullptr;

  protected:
    // EvaluateOperands, then Combine into result; on failure the operands' messages and "Failed to
    // evaluate binary operator operands.". Chains of combining nodes of any length run in a loop.
    bool EvaluateCombination(Number& result, Environment& env) const;
};

class BinaryArithmeticOperationEvaluator : public BinaryOperationEvaluator {
  public:
    enum { SUM = 1, DIFFERENCE = 2, PRODUCT = 3, QUOTIENT = 4, INNER_PRODUCT = 5, OUTER_PRODUCT = 6 };
    explicit BinaryArithmeticOperationEvaluator(int code) : operation(code) {}
    const char* ClassName() const override { return "BinaryArithmeticOperationEvaluator"; }
    // A chain of sums and differences into a number that adds in place is added in one number
    // (EvaluateSumChain); everything else is EvaluateCombination.
    bool EvaluateResult(Number& result, Environment& env) const override;
    bool CombinesOperands() const override { return true; }
    bool EvaluatesItselfInto(const Number& target) const override;
    bool Combine(Number& result, const Number& a, const Number& b, Environment& env) const override;

    int operation;

  private:
    // A left-deep chain of sums and differences added into one number, with the messages the nodes
    // would give one by one; handled is false when the numbers do not add in place.
    bool EvaluateSumChain(Number& result, Environment& env, bool& handled) const;
};

class BinaryComparisonOperationEvaluator : public BinaryOperationEvaluator {
  public:
    enum { LESS = 1, GREATER = 2, LESS_OR_EQUAL = 3, GREATER_OR_EQUAL = 4, EQUAL = 5 };
    explicit BinaryComparisonOperationEvaluator(int code) : operation(code) {}
    const char* ClassName() const override { return "BinaryComparisonOperationEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override {
        return EvaluateCombination(result, env);
    }
    bool CombinesOperands() const override { return true; }
    bool Combine(Number& result, const Number& a, const Number& b, Environment& env) const override;

    int operation;
};

// Both operands are always evaluated: there is no short-circuit.
class BinaryLogicOperationEvaluator : public BinaryOperationEvaluator {
  public:
    enum { AND = 1, OR = 2, EXCLUSIVE_OR = 3 };
    explicit BinaryLogicOperationEvaluator(int code) : operation(code) {}
    const char* ClassName() const override { return "BinaryLogicOperationEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override {
        return EvaluateCombination(result, env);
    }
    bool CombinesOperands() const override { return true; }
    bool Combine(Number& result, const Number& a, const Number& b, Environment& env) const override;

    int operation;
};

// "=": stores the right operand's value through the left operand; the left is never evaluated. Its own
// value is the value assigned, except for strings, whose assignment has the value zero.
class BinaryAssignmentOperationEvaluator : public BinaryOperationEvaluator {
  public:
    const char* ClassName() const override { return "BinaryAssignmentOperationEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
};

// ":": names the variable whose name is the left part followed by the right part.
class BinaryIndexingOperationEvaluator : public BinaryOperationEvaluator {
  public:
    static constexpr int nameBufferSize = 512;

    const char* ClassName() const override { return "BinaryIndexingOperationEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
    bool StoreResult(const Number& value, Environment& env) const override;

    // Append the composed name (or a node's name part) to the text already in a buffer of
    // nameBufferSize bytes; GetNameText starts from an empty buffer. A name longer than 511 characters is
    // refused (false, with a message), never cut: a cut name could alias another variable.
    bool BuildVariableName(Environment& env, char* name) const;
    static bool GetNameText(const Evaluator* node, Environment& env, char* text);
};

}  // namespace Vantor
