// The class registry: the 47 records made at load in a fixed order, registration and the is-a walk.
// The records live in this one file so that their construction order is the order written here.
#include "calculator/vantor_class.h"

#include <cstring>

namespace Vantor {

// Answers is-a questions by walking base names breadth first through a registry keyed by class
// name. Each record enters itself there from its constructor, so the table below fills the
// registry as it is built. A query looks up its start name and then queues the records through
// their own list links, which is why two queries must not overlap. The first record destroyed
// deletes the registry and clears this pointer; from then on a query is true just when both names
// are equal.
ClassRegistry* classRegistry = nullptr;

// ClassName is virtual, so the walk starts at the name the object's own class reports.
bool VantorClass::IsTypeOf(const char* targetName) const {
    return IsClassOf(ClassName(), targetName);
}

VantorClass::~VantorClass() = default;

namespace {

// The copy includes the terminator and belongs to the caller, who frees it with delete[]. The text
// must not be null.
char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

VantorClassInfo::VantorClassInfo(const char* className, const char* baseName) {
    // A root record keeps a null array and a count of 0, so the walk finds nothing to follow from
    // it.
    if (baseName) {
        baseNames = new char*[1];
        baseNames[0] = CopyText(baseName);
        baseCount = 1;
    }
    RegisterClass(className, this);
}

VantorClassInfo::~VantorClassInfo() {
    for (int i = 0; i < baseCount; ++i) delete[] baseNames[i];
    delete[] baseNames;
    baseNames = nullptr;
    baseCount = 0;
    // The first record to get here deletes the registry; the reset to null keeps the others from
    // deleting it again.
    if (classRegistry) {
        delete classRegistry;
        classRegistry = nullptr;
    }
}

bool RegisterClass(const char* className, VantorClassInfo* record) {
    if (!className || !record)
        return false;
    // The pointer is null before any record's constructor runs, so whichever record comes first
    // creates the registry.
    if (!classRegistry)
        classRegistry = new ClassRegistry;
    return classRegistry->Insert(className, record);
}

// For "MivexEnv" and "Environment", the first visit queues the record of
// "GeometricAlgebraEnvironment"; the second finds "Environment" among its bases and returns true.
bool IsClassOf(const char* className, const char* targetName) {
    if (!className || !targetName)
        return false;
    // Class names are literals: most often the very same text.
    if (className == targetName || std::strcmp(className, targetName) == 0)
        return true;
    if (!classRegistry)
        return false;
    ClassRegistry::TableEntry* start = classRegistry->Find(className);
    if (!start || !start->value)
        return false;

    Utilities::List queue;
    if (!start->value->list)
        queue.InsertAfter(start->value, nullptr);
    bool found = false;
    // The registered hierarchy has no cycles; the bound only keeps a malformed registration from
    // walking forever.
    int visitsLeft = 4 * classRegistry->count + 4;
    // With 47 entries the bound is 192 visits.
    while (queue.count > 0 && !found && visitsLeft-- > 0) {
        VantorClassInfo* record = static_cast<VantorClassInfo*>(queue.head);
        // Unlinked but not deleted, as the queue does not own the records.
        queue.Remove(record, false);
        for (int i = 0; i < record->baseCount && !found; ++i) {
            const char* base = record->baseNames[i];
            // Names are compared before the lookup, so a base without a record of its own still
            // matches.
            if (std::strcmp(base, targetName) == 0) {
                found = true;
            } else if (ClassRegistry::TableEntry* e = classRegistry->Find(base)) {
                // A record already waiting in the queue is not linked twice.
                if (e->value && !e->value->list)
                    queue.InsertAfter(e->value, queue.tail);
            }
        }
    }
    // A match can leave records queued. Destroying the list does not unlink them, so they would
    // keep pointing at a dead queue and later queries would skip them.
    queue.RemoveAll(false);
    return found;
}

namespace {

// Registered at load in this order; destroyed at unload in the reverse order, the last row first.
// Several rows name classes this system does not contain: they only make the names known.
VantorClassInfo classRecords[] = {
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

// The array takes its size from its rows, so adding or removing one must change this number too.
static_assert(sizeof(classRecords) / sizeof(classRecords[0]) == 47, "the registry holds 47 records");

}  // namespace

}  // namespace Vantor
