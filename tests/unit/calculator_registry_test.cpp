// Unit tests of the class registry: the 47 records made at load, is-a walks up the chains, objects
// that keep their base's class name, duplicate registration and the teardown of the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "calculator/evaluator.h"
#include "calculator/operation_evaluator.h"
#include "calculator/vantor_class.h"
#include "support/test_number.h"

using namespace Vantor;

namespace {

// Compares the process-wide class registry with a fixed table of names and bases, then asks is-a
// questions by name and through live objects. The first three tests make no records of their own,
// so they can share one process and its count of 47. The death tests create or destroy records in
// a child process and report one combined condition through its exit code. The queries go through
// IsClassOf or an object's IsTypeOf, and both are expected to follow the base names held in the
// records.
struct Row {
    const char* name;
    const char* base;  // none for a root
};

// The records in load order.
const Row rows[] = {
    {"MivexEnv", "GeometricAlgebraEnvironment"},
    {"ConstantEvaluator", "Evaluator"},
    {"GeometricAlgebraEnvironment", "Environment"},
    {"Environment", nullptr},
    {"MultivectorNumber", "Number"},
    {"Calculator", nullptr},
    {"Evaluator", nullptr},
    {"UnaryOperationEvaluator", "Evaluator"},
    {"BinaryOperationEvaluator", "Evaluator"},
    {"FunctionArgumentEvaluator", "Evaluator"},
    {"FunctionEvaluator", "Evaluator"},
    {"StringEvaluator", "Evaluator"},
    {"ReverseFunctionEvaluator", "FunctionEvaluator"},
    {"ScalarPartFunctionEvaluator", "FunctionEvaluator"},
    {"InverseFunctionEvaluator", "FunctionEvaluator"},
    {"GradePartFunctionEvaluator", "FunctionEvaluator"},
    {"MultivectorMathFunctionEvaluator", "FunctionEvaluator"},
    {"BarFunctionEvaluator", "FunctionEvaluator"},
    {"UnaryStringExecutionEvaluator", "UnaryOperationEvaluator"},
    {"UnaryArithmeticOperationEvaluator", "UnaryOperationEvaluator"},
    {"BinaryArithmeticOperationEvaluator", "BinaryOperationEvaluator"},
    {"BinaryComparisonOperationEvaluator", "BinaryOperationEvaluator"},
    {"BinaryLogicOperationEvaluator", "BinaryOperationEvaluator"},
    {"BinaryAssignmentOperationEvaluator", "BinaryOperationEvaluator"},
    {"BinaryIndexingOperationEvaluator", "BinaryOperationEvaluator"},
    {"DoFunctionEvaluator", "FunctionEvaluator"},
    {"IfFunctionEvaluator", "FunctionEvaluator"},
    {"LoopFunctionEvaluator", "FunctionEvaluator"},
    {"CalculusFunctionEvaluator", "FunctionEvaluator"},
    {"Number", nullptr},
    {"FractionEnvironment", "Environment"},
    {"ComplexNumberFieldEnvironment", "Environment"},
    {"FloatingPointMathEnvironment", "Environment"},
    {"StringNumber", "Number"},
    {"ArbitraryPrecisionEnvironment", "Environment"},
    {"LinearAlgebraEnvironment", "Environment"},
    {"VariableEvaluator", "Evaluator"},
    {"FractionNumber", "Number"},
    {"ComplexNumber", "Number"},
    {"FloatingPointNumber", "Number"},
    {"FloatingPointMathFunctionEvaluator", "FunctionEvaluator"},
    {"BaseConverterFunctionEvaluator", "FunctionEvaluator"},
    {"DivisionLimitFunctionEvaluator", "FunctionEvaluator"},
    {"RoundNumberFunctionEvaluator", "FunctionEvaluator"},
    {"RationalNumber", "Number"},
    {"MatrixNumber", "Number"},
    {"MatrixFunctionEvaluator", "FunctionEvaluator"},
};

// The count and the table together pin the exact set: the 47 names in the table are distinct, so
// an extra record breaks the count and a renamed one breaks its lookup. Lookups go by name, so the
// load order itself is not checked. A class added to the registry needs a new row here and a new
// count here and in the duplicate test.
TEST(ClassRegistry, HoldsTheFortySevenRecordsWithTheirBases) {
    ASSERT_NE(classRegistry, nullptr);
    EXPECT_EQ(classRegistry->count, 47);
    for (const Row& row : rows) {
        // Adds the class name to a failure inside the loop, since the checks below otherwise look
        // the same for all rows.
        SCOPED_TRACE(row.name);
        ClassRegistry::TableEntry* e = classRegistry->Find(row.name);
        ASSERT_NE(e, nullptr);
        // Fatal checks, because the lines below read through both pointers.
        ASSERT_NE(e->value, nullptr);
        if (row.base) {
            // Fatal as well: baseNames[0] may be read only when there is a base. A root has a null
            // baseNames, as the other branch checks.
            ASSERT_EQ(e->value->baseCount, 1);
            EXPECT_STREQ(e->value->baseNames[0], row.base);
            EXPECT_TRUE(IsClassOf(row.name, row.base));
        } else {
            EXPECT_EQ(e->value->baseCount, 0);
            EXPECT_EQ(e->value->baseNames, nullptr);
        }
        EXPECT_TRUE(IsClassOf(row.name, row.name));
        // "VantorClass" has no record and is named as a base by none, so not even a root answers
        // to it.
        EXPECT_FALSE(IsClassOf(row.name, "VantorClass"));
        // Stands last in the loop so that it sees the record after the queries above have run.
        EXPECT_EQ(e->value->list, nullptr);  // no query leaves a record queued
    }
}

struct IsA {
    const char* name;
    const char* target;
    bool expected;
};

// Covers walks of several steps and their dead ends. BinaryLogicOperationEvaluator goes to
// BinaryOperationEvaluator and then to Evaluator, so it never meets its base's sibling
// UnaryOperationEvaluator. MivexEnv reaches Environment in two steps although its record loads
// before those of both its ancestors.
TEST(ClassRegistry, WalksTheChainOfAncestors) {
    const IsA cases[] = {
        {"MivexEnv", "GeometricAlgebraEnvironment", true},
        {"MivexEnv", "Environment", true},
        {"MivexEnv", "Number", false},
        {"BinaryLogicOperationEvaluator", "Evaluator", true},
        {"BinaryLogicOperationEvaluator", "UnaryOperationEvaluator", false},
        {"Environment", "MivexEnv", false},  // not downwards
        {"StringNumber", "Number", true},
        {"Evaluator", "Evaluator", true},
        {"evaluator", "Evaluator", false},  // letter case makes another class
        {"ConstantEvaluator", "evaluator", false},
        {"Unregistered", "Unregistered", true},  // a class is always of its own type
        {"Unregistered", "Evaluator", false},
        {"DumpVariablesFunctionEvaluator", "FunctionEvaluator", false},  // no record of its own
        {"", "", true},
        {"", "Evaluator", false},
    };
    for (const IsA& c : cases) {
        EXPECT_EQ(IsClassOf(c.name, c.target), c.expected) << c.name << " is a " << c.target;
    }
}

// A function node that keeps its base's class name, like the environment-inspecting functions.
class UnnamedFunction : public FunctionEvaluator {
  public:
    // The test asks only for names and types, so the result returned here plays no part.
    bool EvaluateResult(Number&, Environment&) const override { return false; }
};

// UnnamedFunction does not override ClassName, so its walk starts at the inherited name
// "FunctionEvaluator". Its own C++ name is unknown to the registry and answers false.
TEST(ClassRegistry, ObjectsAnswerThroughTheirClassNames) {
    UnnamedFunction unnamed;
    EXPECT_STREQ(unnamed.ClassName(), "FunctionEvaluator");
    EXPECT_TRUE(unnamed.IsTypeOf("FunctionEvaluator"));
    EXPECT_TRUE(unnamed.IsTypeOf("Evaluator"));
    EXPECT_FALSE(unnamed.IsTypeOf("UnnamedFunction"));
    EXPECT_FALSE(unnamed.IsTypeOf("VantorClass"));

    BinaryLogicOperationEvaluator logic(BinaryLogicOperationEvaluator::AND);
    EXPECT_TRUE(logic.IsTypeOf("BinaryOperationEvaluator"));
    EXPECT_TRUE(logic.IsTypeOf("Evaluator"));
    EXPECT_FALSE(logic.IsTypeOf("Number"));

    TestSupport::TestEnvironment env;
    EXPECT_TRUE(env.IsTypeOf("Environment"));
    EXPECT_FALSE(env.IsTypeOf("Number"));
    EXPECT_FALSE(env.IsTypeOf("VantorClass"));
    TestSupport::TestNumber n;
    EXPECT_TRUE(n.IsTypeOf("Number"));
    EXPECT_FALSE(n.IsTypeOf("StringNumber"));
}

// The registrations below change the process-wide registry, so each runs in a child process.
TEST(ClassRegistryDeathTest, ADuplicateRegistrationIsIgnored) {
    // The empty pattern accepts whatever the child prints, so the exit code alone decides. The
    // duplicate is tried twice, through the constructor and through RegisterClass, which must
    // return false. It is allocated and not deleted, because destroying a record takes the
    // registry down.
    EXPECT_EXIT(
        {
            VantorClassInfo* duplicate = new VantorClassInfo("Evaluator", "Number");
            bool ok = classRegistry->count == 47 && !IsClassOf("Evaluator", "Number") &&
                      classRegistry->Find("Evaluator")->value != duplicate &&
                      !RegisterClass("Evaluator", duplicate);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ExtraLogic needs three steps to reach Evaluator. CycleA and CycleB name each other, so the
// question about Number ends only if the walk notices a record it has already visited.
TEST(ClassRegistryDeathTest, ANewRecordJoinsTheWalk) {
    // The condition is computed while all three local records are alive; std::exit does not run
    // the destructors of automatic objects.
    EXPECT_EXIT(
        {
            VantorClassInfo extra("ExtraLogic", "BinaryLogicOperationEvaluator");
            VantorClassInfo cycleA("CycleA", "CycleB");
            VantorClassInfo cycleB("CycleB", "CycleA");
            bool ok = IsClassOf("ExtraLogic", "Evaluator") && !IsClassOf("ExtraLogic", "Number") &&
                      !IsClassOf("CycleA", "Number") && IsClassOf("CycleA", "CycleB");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The inner braces end the temporary record's life before the condition is computed. MivexEnv is
// an Environment in the walk test above but not here, so one short-lived record in a shared
// process would change the answers for every test after it.
TEST(ClassRegistryDeathTest, DestroyingARecordTakesTheRegistryDown) {
    EXPECT_EXIT(
        {
            { VantorClassInfo temporary("Temporary", "Evaluator"); }
            // Every later query that needs the registry answers false; equal names still match, and a
            // later record destroyed finds the registry gone.
            bool ok = classRegistry == nullptr && !IsClassOf("MivexEnv", "Environment") &&
                      IsClassOf("MivexEnv", "MivexEnv");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
