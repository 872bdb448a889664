// The evaluator node interface with the result protocol, and the leaf and function nodes: constants,
// variables, string literals, function arguments and the base of every function. Operations are in
// operation_evaluator.h.
#pragma once

#include "calculator/vantor_class.h"
#include "containers/list.h"

namespace Vantor {

class Environment;
class Number;
class BinaryOperationEvaluator;
class UnaryOperationEvaluator;

// The result protocol: a caller asks the node for a result number (CreateResultNumber), else the
// environment (CreateNumber); owns that number; calls EvaluateResult; deletes the number afterwards. On
// failure the environment's error list says why and the number's content is unspecified. Evaluation
// never changes the tree.
class Evaluator : public VantorClass {
  public:
    Evaluator() = default;
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
    ~Evaluator() override;

    const char* ClassName() const override { return "Evaluator"; }
    virtual bool EvaluateResult(Number& result, Environment& env) const = 0;
    virtual bool StoreResult(const Number& value, Environment& env) const;
    virtual Number* CreateResultNumber(Environment& env) const;
    // The node as an operation node, or none: what the parser and the evaluation of chains ask of
    // every node, answered without a walk of the class registry.
    virtual BinaryOperationEvaluator* AsBinaryOperation() { return nullptr; }
    virtual const BinaryOperationEvaluator* AsBinaryOperation() const { return nullptr; }
    virtual UnaryOperationEvaluator* AsUnaryOperation() { return nullptr; }
    // The value of a constant node, or none.
    virtual const Number* ConstantValue() const { return nullptr; }

    // Deletes a child of a node that is being destroyed. However deep a tree is, destroying it never
    // nests more than two destructors: a child met while a tree is being destroyed waits, linked
    // through its pendingDeletion field, until the outermost deletion comes to it.
    static void DeleteChild(Evaluator* child);

  private:
    Evaluator* pendingDeletion = nullptr;
};

// Step 1 of the result protocol: the node's own kind of number, else the environment's; none when
// neither can make one. The caller owns the number.
Number* CreateResultNumberFor(const Evaluator* node, Environment& env);

class ConstantEvaluator : public Evaluator {
  public:
    explicit ConstantEvaluator(Number* ownedValue) : value(ownedValue) {}
    ~ConstantEvaluator() override;
    const char* ClassName() const override { return "ConstantEvaluator"; }
    const Number* ConstantValue() const override { return value; }
    bool EvaluateResult(Number& result, Environment& env) const override;
    bool StoreResult(const Number& value, Environment& env) const override;

    Number* value;
};

class VariableEvaluator : public Evaluator {
  public:
    explicit VariableEvaluator(const char* variableName);
    ~VariableEvaluator() override;
    const char* ClassName() const override { return "VariableEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
    bool StoreResult(const Number& value, Environment& env) const override;
    // A variable that holds a string evaluates into a string number.
    Number* CreateResultNumber(Environment& env) const override;

    char* name;
};

class StringEvaluator : public Evaluator {
  public:
    explicit StringEvaluator(const char* literal);
    ~StringEvaluator() override;
    const char* ClassName() const override { return "StringEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
    Number* CreateResultNumber(Environment& env) const override;

    char* text;
};

// Also a list item, so that it can stand in a function's argument list.
class FunctionArgumentEvaluator : public Evaluator, public Utilities::List::Item {
  public:
    explicit FunctionArgumentEvaluator(Evaluator* ownedArgument) : argument(ownedArgument) {}
    ~FunctionArgumentEvaluator() override;
    // Both bases allocate from the node pool; the evaluator's functions are the ones taken.
    using Evaluator::operator new;
    using Evaluator::operator delete;
    const char* ClassName() const override { return "FunctionArgumentEvaluator"; }
    bool EvaluateResult(Number& result, Environment& env) const override;
    Number* CreateResultNumber(Environment& env) const override;

    Evaluator* argument;
};

class FunctionEvaluator : public Evaluator {
  public:
    FunctionEvaluator() = default;
    ~FunctionEvaluator() override;
    const char* ClassName() const override { return "FunctionEvaluator"; }

    // Evaluates every argument, in order, into a new number. On success the caller owns the array and
    // its numbers (the array is none without arguments); at the first failing argument everything made
    // so far is deleted, the array is none and the argument's messages stand.
    bool EvaluateArguments(Number**& numbers, int& count, Environment& env) const;
    // The argument at a 0-based position, or none.
    FunctionArgumentEvaluator* GetArgument(int index) const;
    // Appends an owned argument node behind the last one; the node is deleted if that fails.
    void AppendArgument(Evaluator* ownedArgument);
    // Deletes an array that EvaluateArguments handed out.
    static void DeleteArgumentNumbers(Number** numbers, int count);
    // Owns such an array (or none) and deletes it when it goes out of scope.
    struct ArgumentNumbers {
        ArgumentNumbers(Number** owned, int n) : numbers(owned), count(n) {}
        ArgumentNumbers(const ArgumentNumbers&) = delete;
        ArgumentNumbers& operator=(const ArgumentNumbers&) = delete;
        ~ArgumentNumbers() { DeleteArgumentNumbers(numbers, count); }
        Number** numbers;
        int count;
    };

    // FunctionArgumentEvaluator items, in call order.
    Utilities::List arguments;
};

}  // namespace Vantor
