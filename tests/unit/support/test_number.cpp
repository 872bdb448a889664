// The test number, test functions and test environment: plain doubles with failure knobs.
// Test code only.
#include "support/test_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calculator/operation_evaluator.h"

namespace TestSupport {

using Vantor::Environment;
using Vantor::Number;

namespace {

// The test is by registered class name, and the cast relies on every number under that name being
// a TestNumber. Other numbers give null, which callers have to check.
const TestNumber* AsTest(const Number& n) {
    return n.IsTypeOf("FloatingPointNumber") ? static_cast<const TestNumber*>(&n) : nullptr;
}

TestEnvironment* AsTestEnvironment(Environment& env) {
    return env.IsTypeOf("FloatingPointMathEnvironment") ? static_cast<TestEnvironment*>(&env) : nullptr;
}

}  // namespace

Number* TestNumber::Copy(Environment&) const {
    TestNumber* copy = new TestNumber(value);
    // The constructor sets only the value; without this line a copy of a "$name" number would
    // print as a plain double.
    copy->symbol = symbol;
    return copy;
}

// A symbol takes precedence over both number formats, so latex has no effect on it. Without one,
// 2.5 prints as "2.5", or as "{2.5}" for latex.
bool TestNumber::Print(char* buffer, int bufferSize, bool latex, Environment&) const {
    int n = symbol.empty() ? std::snprintf(buffer, bufferSize, latex ? "{%g}" : "%g", value)
                           : std::snprintf(buffer, bufferSize, "%s", symbol.c_str());
    // snprintf returns the length the full text needs without its terminator, so n equal to
    // bufferSize already means a cut text. "0.5" gives n = 3 and needs a buffer of 4.
    return n >= 0 && n < bufferSize;
}

bool TestNumber::AssignDouble(double v, Environment&) {
    value = v;
    // The arithmetic below ends in AssignDouble, so clearing here is what makes a computed result
    // print its value instead of an old symbol.
    symbol.clear();
    return true;
}

bool TestNumber::Assign(const Number& other, Environment& env) {
    const TestNumber* t = AsTest(other);
    if (!t) {
        env.AddError("Cannot assign a %s to a test number.", other.ClassName());
        return false;
    }
    value = t->value;
    symbol = t->symbol;
    return true;
}

bool TestNumber::AssignString(const char* text, Environment& env) {
    if (text[0] == '$') {
        TestEnvironment* te = AsTestEnvironment(env);
        // Checking with count first keeps the lookup below from inserting an unknown name with
        // value 0. The map keys have no "$", hence text + 1, while the symbol keeps it for
        // printing.
        if (!te || te->symbols.count(text + 1) == 0)
            return false;
        value = te->symbols[text + 1];
        symbol = text;
        return true;
    }
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // The whole text must be a number: "" stops at its start and "2x" leaves "x" over, and both
    // are refused with the old value kept.
    if (end == text || *end != '\0')
        return false;
    return AssignDouble(v, env);
}

bool TestNumber::GetDouble(double& v, Environment&) const {
    v = value;
    return true;
}

// The sum is computed before AssignDouble writes, so this number may itself be one of the
// operands. An operand of another type fails without a message and leaves the value unchanged;
// difference and product work the same way.
bool TestNumber::AssignSum(const Number& a, const Number& b, Environment& env) {
    const TestNumber *x = AsTest(a), *y = AsTest(b);
    return x && y && AssignDouble(x->value + y->value, env);
}

bool TestNumber::AssignDifference(const Number& a, const Number& b, Environment& env) {
    const TestNumber *x = AsTest(a), *y = AsTest(b);
    return x && y && AssignDouble(x->value - y->value, env);
}

bool TestNumber::AssignProduct(const Number& a, const Number& b, Environment& env) {
    const TestNumber *x = AsTest(a), *y = AsTest(b);
    return x && y && AssignDouble(x->value * y->value, env);
}

bool TestNumber::AssignQuotient(const Number& a, const Number& b, Environment& env) {
    const TestNumber *x = AsTest(a), *y = AsTest(b);
    if (!x || !y)
        return false;
    // Doubles would yield an infinity or NaN here without complaint, so the zero divisor is caught
    // explicitly and reported. The comparison is exact: a tiny divisor still divides.
    if (y->value == 0) {
        env.AddError("Division by zero.");
        return false;
    }
    return AssignDouble(x->value / y->value, env);
}

bool TestNumber::AssignZero(Environment& env) {
    return AssignDouble(0, env);
}

bool TestNumber::AssignOne(Environment& env) {
    return AssignDouble(1, env);
}

bool TestNumber::IsZero(bool& isZero, Environment& env) const {
    TestEnvironment* te = AsTestEnvironment(env);
    // On this forced failure isZero is not written, so a caller must look at the return value
    // first.
    if (te && te->isZeroFails)
        return false;
    isZero = value == 0;
    return true;
}

bool TestNumber::ReservedPredicate(bool&, Environment&) const {
    return false;
}

bool TestNumber::Compare(const Number& other, int& orderCode, Environment& env) const {
    TestEnvironment* te = AsTestEnvironment(env);
    const TestNumber* t = AsTest(other);
    // With ordering switched off, or against another kind of number, the answer is left to the
    // base class.
    if ((te && !te->ordered) || !t)
        return Number::Compare(other, orderCode, env);
    orderCode = value > t->value   ? Vantor::ORDER_GREATER
                : value < t->value ? Vantor::ORDER_LESS
                                   : Vantor::ORDER_EQUAL;
    return true;
}

bool TestFunction::EvaluateResult(Number& result, Environment& env) const {
    // Counting comes before any step that can fail, so failed evaluations count too. The first one
    // creates the map entry at 0 and raises it to 1.
    if (TestEnvironment* te = AsTestEnvironment(env))
        ++te->evaluations[name];
    // Returns before the arguments are evaluated, so test functions nested inside fail(...) are
    // not counted by this call.
    if (name == "fail") {
        env.AddError("fail() was evaluated.");
        return false;
    }
    Number** numbers = nullptr;
    int count = 0;
    if (!EvaluateArguments(numbers, count, env))
        return false;
    double total = 0;
    bool ok = true;
    // A foreign argument ends the loop through ok instead of returning, so that the argument
    // numbers are still released below.
    for (int i = 0; i < count && ok; ++i) {
        const TestNumber* t = AsTest(*numbers[i]);
        ok = t != nullptr;
        if (ok)
            total += t->value;
    }
    FunctionEvaluator::DeleteArgumentNumbers(numbers, count);
    // The total of the single argument is that argument, so "rev" of 3 gives -3. "sum" without
    // arguments gives 0.
    if (name == "rev")
        total = -total;
    return ok && result.AssignDouble(total, env);
}

// With numbersLeft = 2 two calls succeed and the third returns null; a negative value is never
// decremented and so never runs out. numbersCreated counts successes only, and numbers made
// directly with new, as in Copy and CreateConstant, bypass both counters.
Number* TestEnvironment::CreateNumber() {
    if (numbersLeft == 0)
        return nullptr;
    if (numbersLeft > 0)
        --numbersLeft;
    ++numbersCreated;
    return new TestNumber;
}

Vantor::FunctionEvaluator* TestEnvironment::CreateFunction(const char* name) {
    if (std::strcmp(name, "sum") == 0 || std::strcmp(name, "fail") == 0 || std::strcmp(name, "rev") == 0) {
        return new TestFunction(name);
    }
    return Environment::CreateFunction(name);
}

Vantor::Evaluator* TestEnvironment::CreateConstant(const char* name) {
    auto it = constants.find(name);
    if (it == constants.end())
        return nullptr;
    // Each call builds a new node with its own number, so later changes to the constants table do
    // not reach nodes already made.
    return new Vantor::ConstantEvaluator(new TestNumber(it->second));
}

Vantor::Evaluator* TestEnvironment::CreateBinaryOperator(const char* op, Vantor::Evaluator*,
                                                         Vantor::Evaluator*, bool& attachOperands) {
    using Vantor::BinaryArithmeticOperationEvaluator;
    // Tested before operatorHooks, so for "^" this knob wins when both are on; "." still goes on
    // to the product hooks.
    if (constantNodeHooks && std::strcmp(op, "^") == 0) {
        attachOperands = true;
        return new Vantor::ConstantEvaluator(new TestNumber(1.0));
    }
    if (!operatorHooks)
        return nullptr;
    // 0 stands for an operator without a hook, which works only as long as neither product code is
    // 0.
    int code = std::strcmp(op, "^") == 0   ? BinaryArithmeticOperationEvaluator::OUTER_PRODUCT
               : std::strcmp(op, ".") == 0 ? BinaryArithmeticOperationEvaluator::INNER_PRODUCT
                                           : 0;
    if (code == 0)
        return nullptr;
    // The operands were not touched here; true leaves it to the caller to attach them to the new
    // node.
    attachOperands = true;
    return new BinaryArithmeticOperationEvaluator(code);
}

Vantor::Evaluator* TestEnvironment::CreateUnaryOperator(const char* op, Vantor::Evaluator* operand,
                                                        bool& attachOperands) {
    if (constantNodeHooks && std::strcmp(op, "~") == 0) {
        attachOperands = true;
        return new Vantor::ConstantEvaluator(new TestNumber(1.0));
    }
    if (!reverseHook || std::strcmp(op, "~") != 0)
        return nullptr;
    TestFunction* f = new TestFunction("rev");
    // The function node takes the operand as its argument here, so attachOperands must be false;
    // otherwise the caller would attach the same operand a second time.
    f->AppendArgument(operand);
    attachOperands = false;
    return f;
}

std::vector<std::string> TestEnvironment::Errors() const {
    std::vector<std::string> out;
    for (int i = 0; i < ErrorCount(); ++i) out.push_back(ErrorMessage(i));
    return out;
}

// NaN compares unequal even to itself, so a test for an absent variable needs std::isnan, not ==.
double TestEnvironment::Variable(const char* name) const {
    auto* entry = variables.Find(name);
    if (!entry || !entry->value)
        return std::nan("");
    const TestNumber* t = AsTest(*entry->value);
    return t ? t->value : std::nan("");
}

void TestEnvironment::Store(const char* name, double v) {
    TestNumber n(v);
    StoreVariable(name, n);
}

}  // namespace TestSupport
