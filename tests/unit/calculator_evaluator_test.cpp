// Unit tests of the evaluator tree built by hand: the result protocol, every operation, assignment,
// composite names, function arguments, and the exact error lists of failures, oldest first.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/operation_evaluator.h"
#include "calculator/string_number.h"
#include "support/test_number.h"

using namespace Vantor;
using TestSupport::TestEnvironment;
using TestSupport::TestFunction;
using TestSupport::TestNumber;
using Strings = std::vector<std::string>;

namespace {

// The helpers below build trees bottom-up from raw pointers, for example Set(Var("x"), Num(3)).
// Tests then delete only the root, so a node must be placed in one tree and not be reused after
// that tree has run.
Evaluator* Num(double v) {
    return new ConstantEvaluator(new TestNumber(v));
}
Evaluator* Var(const char* name) {
    return new VariableEvaluator(name);
}
Evaluator* Str(const char* text) {
    return new StringEvaluator(text);
}

// T is the concrete node type, so the operand fields are set before the node is handed back as a
// plain Evaluator. A null operand is stored as it is, which is how the tests for missing operands
// make their trees.
template <typename T>
Evaluator* Bin(T* node, Evaluator* l, Evaluator* r) {
    node->left = l;
    node->right = r;
    return node;
}
// Codes 1 to 4 add, subtract, multiply and divide: 6 and 2 give 8, 4, 12 and 3. Codes 5 and 6 are
// the inner and outer product, and 7 is unknown to the node.
Evaluator* Arith(int code, Evaluator* l, Evaluator* r) {
    return Bin(new BinaryArithmeticOperationEvaluator(code), l, r);
}
// Codes 1 to 5 stand for <, >, <=, >= and ==; 6 is the first one refused.
Evaluator* Cmp(int code, Evaluator* l, Evaluator* r) {
    return Bin(new BinaryComparisonOperationEvaluator(code), l, r);
}
// Codes 1, 2 and 3 are and, or and exclusive or; 4 is the first one refused.
Evaluator* Logic(int code, Evaluator* l, Evaluator* r) {
    return Bin(new BinaryLogicOperationEvaluator(code), l, r);
}
Evaluator* Set(Evaluator* l, Evaluator* r) {
    return Bin(new BinaryAssignmentOperationEvaluator, l, r);
}
Evaluator* Index(Evaluator* l, Evaluator* r) {
    return Bin(new BinaryIndexingOperationEvaluator, l, r);
}
template <typename T>
Evaluator* Un(T* node, Evaluator* operand) {
    node->operand = operand;
    return node;
}
// Unary code 1 negates and code 2 inverts, so Neg of 6 is -6 and Inv of 4 is 0.25.
Evaluator* Neg(Evaluator* x) {
    return Un(new UnaryArithmeticOperationEvaluator(1), x);
}
Evaluator* Inv(Evaluator* x) {
    return Un(new UnaryArithmeticOperationEvaluator(2), x);
}
Evaluator* Exec(Evaluator* x) {
    return Un(new UnaryStringExecutionEvaluator, x);
}
// Arguments are appended in list order, which is also their evaluation order. The result is typed
// as a plain Evaluator, so a test that needs the argument methods casts it back to TestFunction.
Evaluator* Call(const char* name, std::vector<Evaluator*> args) {
    TestFunction* f = new TestFunction(name);
    for (Evaluator* a : args) f->AppendArgument(a);
    return f;
}

// GoogleTest builds a new fixture for each test, so variables, errors and evaluation counts start
// afresh there but add up over the trees run within one test.
class EvaluatorTest : public ::testing::Test {
  protected:
    // Evaluates a tree by the result protocol and deletes it; the value is NaN on failure or when the
    // result is not a test number.
    double Run(Evaluator* tree, bool expectSuccess = true) {
        // The number is made before evaluation because its type decides what it can take: a test
        // number refuses a string. If none can be made, the null check skips evaluation and the
        // run counts as failed.
        Number* result = CreateResultNumberFor(tree, env);
        bool ok = result && tree->EvaluateResult(*result, env);
        EXPECT_EQ(ok, expectSuccess);
        double value = std::nan("");
        // The type check guards the cast, as a successful tree may yield a StringNumber. The NaN
        // left in that case equals nothing, so comparing it with an expected value fails the test.
        if (ok && result->IsTypeOf("FloatingPointNumber"))
            value = static_cast<TestNumber*>(result)->value;
        delete result;
        delete tree;
        return value;
    }
    // Evaluates into a test number preset to 7, to show whether the node reset it.
    double RunInto(Evaluator* tree, bool expectSuccess) {
        // Unlike Run, this always offers a test number, whatever type the node would choose for
        // itself. A returned 0 therefore proves that the node wrote to it, since an untouched
        // result would still be 7.
        TestNumber result(7);
        EXPECT_EQ(tree->EvaluateResult(result, env), expectSuccess);
        delete tree;
        return result.value;
    }
    // The whole list since the start of the test. No test clears it, so an expected list joins the
    // messages of all the trees run so far.
    Strings Errors() const { return env.Errors(); }

    TestEnvironment env;
};

TEST_F(EvaluatorTest, AssignmentStoresAndHasTheAssignedValue) {
    EXPECT_EQ(Run(Set(Var("x"), Num(3))), 3);
    EXPECT_EQ(env.Variable("x"), 3);
    EXPECT_EQ(Run(Var("x")), 3);
    // The inner assignment is the right operand of the outer one: it stores 4 in y, and its own
    // value 4 is then stored in x.
    EXPECT_EQ(Run(Set(Var("x"), Set(Var("y"), Num(4)))), 4);  // x = (y = 4)
    EXPECT_EQ(env.Variable("x"), 4);
    EXPECT_EQ(env.Variable("y"), 4);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, AssigningAMissingVariableReportsThreeMessagesAndStoresNothing) {
    EXPECT_EQ(RunInto(Set(Var("x"), Var("y")), false), 0);  // the result was reset first
    // One message from each level: the environment, the variable node, the assignment. The failure
    // comes before the store, so there is no message about assigning to the left operand.
    EXPECT_EQ(Errors(), (Strings{"Failed to find variable \"y\" in the environment.",
                                 "Failed to lookup variable \"y\".",
                                 "Assignment operator failed to evaluate its right operand."}));
    EXPECT_EQ(env.variables.count, 0);
}

TEST_F(EvaluatorTest, StoringIntoAConstantOrAnOperationFails) {
    Run(Set(Num(3), Num(4)), false);
    Run(Set(Arith(1, Var("x"), Num(1)), Num(2)), false);
    // The left node refuses the store with its own message, and the assignment adds the same
    // second message in both cases.
    EXPECT_EQ(Errors(),
              (Strings{"A number cannot be stored into a contant.",
                       "Assignment operator failed to assign its right operand to its left operand.",
                       "Result cannot be stored.",
                       "Assignment operator failed to assign its right operand to its left operand."}));
    EXPECT_EQ(env.variables.count, 0);  // the left side is never evaluated: no lookup of x either
}

TEST_F(EvaluatorTest, AVariableNameTooLongForTheStoreFailsToStore) {
    // The node accepts the long name and only the store refuses it. A name of 511 characters still
    // stores, as the test of long composite names shows.
    std::string name(600, 'v');
    Run(Set(Var(name.c_str()), Num(1)), false);
    EXPECT_EQ(Errors(),
              (Strings{"Failed to store variable \"" + name + "\".",
                       "Assignment operator failed to assign its right operand to its left operand."}));
    EXPECT_EQ(env.variables.count, 0);
}

TEST_F(EvaluatorTest, AssignmentWithoutOperands) {
    Run(Set(Var("x"), nullptr), false);
    Run(Set(nullptr, Num(1)), false);
    // With both operands missing, both are reported, the right one first, so three runs give four
    // messages.
    Run(Set(nullptr, nullptr), false);
    EXPECT_EQ(Errors(), (Strings{"Assignment operator has nothing to assign.",
                                 "Assignment operator has nothing to be assigned.",
                                 "Assignment operator has nothing to assign.",
                                 "Assignment operator has nothing to be assigned."}));
}

TEST_F(EvaluatorTest, AssigningAStringStoresAStringNumberAndHasTheValueZero) {
    EXPECT_EQ(RunInto(Set(Var("s"), Str("e1")), true), 0);
    auto* stored = env.variables.Find("s");
    // Fatal checks are used here because the lines after them dereference the pointer and cast the
    // value to StringNumber.
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->value->IsTypeOf("StringNumber"));
    EXPECT_STREQ(static_cast<StringNumber*>(stored->value)->text, "e1");
    // A variable holding a string evaluates into a string number, so t = s copies the string.
    Evaluator* s = Var("s");
    // The node is asked directly, so the type must follow from the value stored in s and not from
    // the caller.
    Number* asString = s->CreateResultNumber(env);
    ASSERT_NE(asString, nullptr);
    EXPECT_TRUE(asString->IsTypeOf("StringNumber"));
    delete asString;
    delete s;
    EXPECT_EQ(RunInto(Set(Var("t"), Var("s")), true), 0);
    ASSERT_NE(env.variables.Find("t"), nullptr);
    EXPECT_STREQ(static_cast<StringNumber*>(env.variables.Find("t")->value)->text, "e1");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, ExecutingANonStringIsItsValue) {
    EXPECT_EQ(Run(Exec(Num(3))), 3);
    env.Store("x", 5);
    EXPECT_EQ(Run(Exec(Var("x"))), 5);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, ArithmeticCallsTheNumberOperations) {
    struct Case {
        int code;
        double expected;
    } cases[] = {{1, 8}, {2, 4}, {3, 12}, {4, 3}};
    // The code is streamed into the message because a failure in the loop would not show otherwise
    // which operation broke.
    for (const Case& c : cases) EXPECT_EQ(Run(Arith(c.code, Num(6), Num(2))), c.expected) << c.code;
    EXPECT_EQ(Run(Neg(Num(6))), -6);
    EXPECT_EQ(Run(Inv(Num(4))), 0.25);
    EXPECT_EQ(Run(Neg(Neg(Num(6)))), 6);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, ProductsTheNumberTypeLacksAndUnknownCodes) {
    // Codes 5 and 6 are known to the node and fail inside the number, whose base class supplies
    // the refusal. The four codes after them lie just past the handled ranges and are refused by
    // the nodes. The operands evaluate well, so no operand message follows.
    Run(Arith(5, Num(1), Num(2)), false);
    Run(Arith(6, Num(1), Num(2)), false);
    Run(Arith(7, Num(1), Num(2)), false);
    Run(Un(new UnaryArithmeticOperationEvaluator(3), Num(1)), false);
    Run(Cmp(6, Num(1), Num(2)), false);
    Run(Logic(4, Num(1), Num(2)), false);
    EXPECT_EQ(Errors(),
              (Strings{"The derived class did not implement the inner product.",
                       "The derived class did not implement the outer product.",
                       "Unknown binary arithmetic operation: 7.", "Unknown unary arithmetic operation: 3.",
                       "Unknown binary comparison operation: 6.", "Unknown binary logic operation: 4."}));
}

TEST_F(EvaluatorTest, ComparisonsFollowTheOrderCode) {
    struct Case {
        int code;
        double a, b;
        double expected;
    } cases[] = {
        {1, 1, 2, 1}, {1, 2, 1, 0}, {1, 2, 2, 0},  // <
        {2, 1, 2, 0}, {2, 2, 1, 1}, {2, 2, 2, 0},  // >
        {3, 1, 2, 1}, {3, 2, 1, 0}, {3, 2, 2, 1},  // <=
        {4, 1, 2, 0}, {4, 2, 1, 1}, {4, 2, 2, 1},  // >=
        {5, 1, 2, 0}, {5, 2, 1, 0}, {5, 2, 2, 1},  // ==
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(Cmp(c.code, Num(c.a), Num(c.b))), c.expected) << c.code << " " << c.a << " " << c.b;
    }
    env.ordered = false;  // a number type without an order: every comparison is false, == too
    // Equal operands are the telling choice: with an order, codes 3, 4 and 5 would give 1 for 2
    // and 2. Run also expects success, so a missing order is a false result and not an error.
    for (int code = 1; code <= 5; ++code) EXPECT_EQ(Run(Cmp(code, Num(2), Num(2))), 0) << code;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, LogicEvaluatesBothOperandsAlways) {
    // The left operand is not zero and the right one is zero.
    EXPECT_EQ(Run(Logic(1, Call("sum", {Num(1)}), Call("sum", {Num(0)}))), 0);
    EXPECT_EQ(Run(Logic(2, Call("sum", {Num(1)}), Call("sum", {Num(0)}))), 1);
    EXPECT_EQ(Run(Logic(3, Call("sum", {Num(1)}), Call("sum", {Num(0)}))), 1);
    // Three operations with two calls each make 6. If the or stopped at its nonzero left operand,
    // its right call would be skipped and the count would be 5.
    EXPECT_EQ(env.evaluations["sum"], 6);
    EXPECT_EQ(Run(Logic(1, Num(2), Num(3))), 1);
    EXPECT_EQ(Run(Logic(2, Num(0), Num(0))), 0);
    // Operands count only as zero or not zero: 2 and 3 differ as numbers but are both true, so the
    // exclusive or is 0.
    EXPECT_EQ(Run(Logic(3, Num(2), Num(3))), 0);
    EXPECT_TRUE(Errors().empty());
    env.isZeroFails = true;  // a failing zero test fails the operation without a message of its own
    Run(Logic(1, Num(1), Num(1)), false);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, OperandFailuresReadFromTheCauseOutwards) {
    Run(Arith(1, Var("p"), Var("q")), false);  // the left fails first: q is never looked up
    Run(Arith(1, Num(1), Var("q")), false);
    Run(Neg(Var("r")), false);
    // Each run leaves four messages: the environment, the variable node, the side that failed,
    // then the operator as a whole.
    EXPECT_EQ(
        Errors(),
        (Strings{"Failed to find variable \"p\" in the environment.", "Failed to lookup variable \"p\".",
                 "Failed to evaluate left operand of binary operator.",
                 "Failed to evaluate binary operator operands.",
                 "Failed to find variable \"q\" in the environment.", "Failed to lookup variable \"q\".",
                 "Failed to evaluate right operand of binary operator.",
                 "Failed to evaluate binary operator operands.",
                 "Failed to find variable \"r\" in the environment.", "Failed to lookup variable \"r\".",
                 "Unary operand operand evaluation failed.", "Failed to evaluate unary operator operand."}));
}

TEST_F(EvaluatorTest, MissingOperands) {
    Run(Arith(1, nullptr, Num(1)), false);
    Run(Cmp(1, Num(1), nullptr), false);
    // Both missing sides are reported before the closing message. This differs from an operand
    // that fails to evaluate, where a failing left side stops the work before the right.
    Run(Logic(1, nullptr, nullptr), false);
    Run(Neg(nullptr), false);
    Run(Exec(nullptr), false);
    EXPECT_EQ(
        Errors(),
        (Strings{"Binary operator has no left operand.", "Failed to evaluate binary operator operands.",
                 "Binary operator has no right operand.", "Failed to evaluate binary operator operands.",
                 "Binary operator has no left operand.", "Binary operator has no right operand.",
                 "Failed to evaluate binary operator operands.", "Unary operator has no argument.",
                 "Failed to evaluate unary operator operand.", "Unary operator has no argument.",
                 "Failed to evaluate unary operator operand."}));
}

TEST_F(EvaluatorTest, AnEnvironmentThatCannotMakeNumbers) {
    // Made directly and not through Run, because Run would ask the environment for a number and
    // fail before the node under test was reached.
    TestNumber result;
    const struct {
        Evaluator* tree;
        Strings expected;
    } cases[] = {
        {Arith(1, Num(1), Num(2)),
         {"Failed to create numbers from environment for binary operation.",
          "Failed to evaluate binary operator operands."}},
        {Neg(Num(1)),
         {"Failed to create number from environment for unary operator.",
          "Failed to evaluate unary operator operand."}},
        {Set(Var("x"), Num(1)), {"Assignment operator failed to a create number from the environment."}},
    };
    // Set only after the trees are built. Their constants hold numbers made with new, so the
    // shortage hits just the operands' working numbers.
    env.numbersLeft = 0;
    size_t seen = 0;
    for (const auto& c : cases) {
        EXPECT_FALSE(c.tree->EvaluateResult(result, env));
        Strings all = Errors();
        // Errors pile up over the cases, so only the part added since the last one is compared.
        EXPECT_EQ(Strings(all.begin() + seen, all.end()), c.expected);
        seen = all.size();
        delete c.tree;
    }
    // With one number to be had, the binary operation gets its first and not its second.
    env.numbersLeft = 1;
    Evaluator* sum = Arith(1, Num(1), Num(2));
    EXPECT_FALSE(sum->EvaluateResult(result, env));
    delete sum;
    // Only the first new message is checked; it is the same whether the first or the second number
    // is lacking.
    EXPECT_EQ(Errors().at(seen), "Failed to create numbers from environment for binary operation.");
}

TEST_F(EvaluatorTest, ConstantsAssignTheirValue) {
    StringNumber s;
    Evaluator* c = Num(2);
    EXPECT_TRUE(c->EvaluateResult(s, env));  // a string number takes the printed form
    EXPECT_STREQ(s.text, "2");
    delete c;
    // The constant node takes over this number, so only the node is deleted below.
    StringNumber* text = new StringNumber;
    text->AssignString("t", env);
    Evaluator* stringConstant = new ConstantEvaluator(text);
    TestNumber result;
    // The reverse direction fails: the number reports the refused type first, then the constant
    // node reports the failed assignment.
    EXPECT_FALSE(stringConstant->EvaluateResult(result, env));
    delete stringConstant;
    EXPECT_EQ(Errors(),
              (Strings{"Cannot assign a StringNumber to a test number.", "Assignment operation failed."}));
}

TEST_F(EvaluatorTest, CompositeNamesJoinTheirParts) {
    // The name is "a" joined with "x", so ax is stored. The left variable gives its name and is
    // not looked up: no variable a exists, yet the error list stays empty.
    EXPECT_EQ(Run(Set(Index(Var("a"), Str("x")), Num(5))), 5);
    EXPECT_EQ(env.Variable("ax"), 5);
    EXPECT_EQ(Run(Var("ax")), 5);
    EXPECT_EQ(Run(Index(Var("a"), Str("x"))), 5);

    env.Store("i", 3);  // a variable on the right contributes its printed value
    EXPECT_EQ(Run(Set(Index(Var("a"), Var("i")), Num(6))), 6);
    EXPECT_EQ(env.Variable("a3"), 6);

    // ":" is left-associative: (a:"x"):"y" names axy.
    EXPECT_EQ(Run(Set(Index(Index(Var("a"), Str("x")), Str("y")), Num(7))), 7);
    EXPECT_EQ(env.Variable("axy"), 7);
    // A left operand that is not a variable contributes its printed value too.
    EXPECT_EQ(Run(Set(Index(Num(2), Index(Str("p"), Arith(1, Num(1), Num(1)))), Num(8))), 8);
    // The inner node joins "p" with the printed sum 2 into p2, and the outer one puts the printed
    // 2 before it. A composite on the right gives its joined name, not the value of a variable p2.
    EXPECT_EQ(env.Variable("2p2"), 8);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EvaluatorTest, CompositeNameFailures) {
    // The name aq is composed without trouble; it then fails in lookup with the same two messages
    // as a plain variable.
    Run(Index(Var("a"), Str("q")), false);
    Run(Index(Var("a"), Var("missing")), false);  // the part's messages pass through
    // A composite name reports only the missing side, without the closing message that arithmetic,
    // comparison and logic nodes add.
    Run(Index(Var("a"), nullptr), false);
    EXPECT_EQ(
        Errors(),
        (Strings{"Failed to find variable \"aq\" in the environment.", "Failed to lookup variable \"aq\".",
                 "Failed to find variable \"missing\" in the environment.",
                 "Failed to lookup variable \"missing\".", "Binary operator has no right operand."}));
}

TEST_F(EvaluatorTest, CompositeNamesOver511CharactersAreRefusedNotCut) {
    std::string part510(510, 'n');
    EXPECT_EQ(Run(Set(Index(Var("a"), Str(part510.c_str())), Num(1))), 1);  // 511 characters fit
    EXPECT_EQ(env.Variable(("a" + part510).c_str()), 1);
    std::string part511(511, 'n');
    // This makes 1 + 511 = 512 characters. Cut to 511, the name would be "a" and 510 times "n",
    // the variable stored just above, and its value 1 would become 2.
    Run(Set(Index(Var("a"), Str(part511.c_str())), Num(2)), false);
    // The inner name has exactly 511 characters and passes; joining "z" makes 512. The next line
    // reaches 512 from the left, with a 511-character variable name and the printed "1".
    Run(Index(Index(Var("a"), Str(part510.c_str())), Str("z")), false);
    Run(Index(Var(part511.c_str()), Num(1)), false);
    EXPECT_EQ(Errors(),
              (Strings{"The variable name composed with \":\" is longer than 511 characters.",
                       "Assignment operator failed to assign its right operand to its left operand.",
                       "The variable name composed with \":\" is longer than 511 characters.",
                       "The variable name composed with \":\" is longer than 511 characters."}));
    EXPECT_EQ(env.variables.count, 1);
    EXPECT_EQ(env.Variable(("a" + part510).c_str()), 1);  // no cut name overwrote it
}

TEST_F(EvaluatorTest, FunctionArgumentsEvaluateInOrderAndStopAtAFailure) {
    EXPECT_EQ(Run(Call("sum", {Num(1), Num(2), Num(3)})), 6);
    EXPECT_EQ(Run(Call("sum", {})), 0);

    TestFunction* f = static_cast<TestFunction*>(
        Call("sum", {Call("sum", {Num(1)}), Call("fail", {}), Call("sum", {Num(3)})}));
    // The two calls at the top of this test have already counted sum, so the counts are cleared to
    // leave only those of EvaluateArguments.
    env.evaluations.clear();
    // The pointer starts out not null, so finding it null afterwards proves that the failing call
    // set it.
    Number* placeholder[1] = {nullptr};
    Number** numbers = placeholder;  // set to none on failure
    int count = -1;
    EXPECT_FALSE(f->EvaluateArguments(numbers, count, env));
    EXPECT_EQ(numbers, nullptr);
    EXPECT_EQ(env.evaluations["sum"], 1);  // the first argument only; the third never runs
    EXPECT_EQ(env.evaluations["fail"], 1);
    EXPECT_EQ(Errors(), Strings{"fail() was evaluated."});

    EXPECT_NE(f->GetArgument(0), nullptr);
    EXPECT_NE(f->GetArgument(2), nullptr);
    // An index past the last argument or below zero gives null.
    EXPECT_EQ(f->GetArgument(3), nullptr);
    EXPECT_EQ(f->GetArgument(-1), nullptr);
    // GetArgument returns a wrapper whose argument field is the node passed to Call. The
    // std::string makes this a comparison of text and not of pointers.
    EXPECT_EQ(f->GetArgument(1)->argument->ClassName(), std::string("FloatingPointMathFunctionEvaluator"));
    delete f;

    FunctionArgumentEvaluator empty(nullptr);
    TestNumber result;
    EXPECT_FALSE(empty.EvaluateResult(result, env));
    // Having no argument gives no number and no message; the list below gains entries only from
    // evaluating and storing.
    EXPECT_EQ(empty.CreateResultNumber(env), nullptr);
    EXPECT_FALSE(empty.StoreResult(result, env));
    EXPECT_EQ(Errors(),
              (Strings{"fail() was evaluated.", "Function argument evaluator has no argument to evaluate.",
                       "Result cannot be stored."}));
}

TEST_F(EvaluatorTest, TheResultProtocolAsksTheNodeFirst) {
    Evaluator* s = Str("abc");
    Number* n = CreateResultNumberFor(s, env);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->IsTypeOf("StringNumber"));
    EXPECT_TRUE(s->EvaluateResult(*n, env));
    EXPECT_STREQ(static_cast<StringNumber*>(n)->text, "abc");
    delete n;
    delete s;
    Evaluator* c = Num(1);
    // A constant holding a test number gets a floating-point result, so the type of the result
    // depends on the tree.
    n = CreateResultNumberFor(c, env);
    EXPECT_TRUE(n->IsTypeOf("FloatingPointNumber"));
    delete n;
    delete c;
    Evaluator* arg = new FunctionArgumentEvaluator(Str("x"));  // forwards to its argument
    n = CreateResultNumberFor(arg, env);
    EXPECT_TRUE(n->IsTypeOf("StringNumber"));
    delete n;
    delete arg;
}

}  // namespace
