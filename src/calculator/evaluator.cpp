// The result protocol helper and the leaf and function nodes of the evaluator tree.
// Values are computed by the Number operations; these nodes only route them.
#include "calculator/evaluator.h"

#include <cstring>

#include "calculator/environment.h"
#include "calculator/number.h"
#include "calculator/string_number.h"

namespace Vantor {

namespace {

// A null text becomes an empty string, so the name and text that the constructors below store are
// not null and can go straight into a format or a lookup. The caller owns the copy and frees it
// with delete[].
char* CopyText(const char* text) {
    if (!text)
        text = "";
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

Evaluator::~Evaluator() = default;

namespace {

// The children waiting to be deleted, newest first, and whether a deletion is working through them.
thread_local Evaluator* pendingDeletions = nullptr;
// Both variables are per thread, so trees destroyed on different threads do not share a waiting
// list.
thread_local bool deletingChildren = false;

}  // namespace

// Turns recursion into a loop. In a chain A, B, C, deleting A calls this for B, which starts the
// loop; B's destructor calls this for C, which is only linked in and returns; the loop then
// deletes C after B's destructor has finished.
void Evaluator::DeleteChild(Evaluator* child) {
    if (!child)
        return;
    child->pendingDeletion = pendingDeletions;
    pendingDeletions = child;
    if (deletingChildren)
        return;  // the deletion below in the stack comes to it
    deletingChildren = true;
    while (Evaluator* next = pendingDeletions) {
        // The head moves on before the delete: the node's link dies with it, and its destructor
        // may push its own children onto this same list.
        pendingDeletions = next->pendingDeletion;
        delete next;
    }
    deletingChildren = false;
}

bool Evaluator::StoreResult(const Number&, Environment& env) const {
    env.AddError("Result cannot be stored.");
    return false;
}

Number* Evaluator::CreateResultNumber(Environment&) const {
    return nullptr;
}

// A null node goes straight to the environment. The result can still be null, so callers check it
// before use.
Number* CreateResultNumberFor(const Evaluator* node, Environment& env) {
    Number* number = node ? node->CreateResultNumber(env) : nullptr;
    return number ? number : env.CreateNumber();
}

ConstantEvaluator::~ConstantEvaluator() {
    delete value;
}

bool ConstantEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // A constant without a value fails the same way as a refused assignment.
    if (value && result.Assign(*value, env))
        return true;
    env.AddError("Assignment operation failed.");
    return false;
}

bool ConstantEvaluator::StoreResult(const Number&, Environment& env) const {
    env.AddError("A number cannot be stored into a contant.");
    return false;
}

VariableEvaluator::VariableEvaluator(const char* variableName) : name(CopyText(variableName)) {}

VariableEvaluator::~VariableEvaluator() {
    delete[] name;
}

// The base environment's lookup reports a missing name itself, so one unknown variable leaves two
// messages, the lookup's first and this one after it.
bool VariableEvaluator::EvaluateResult(Number& result, Environment& env) const {
    if (env.LookupVariable(name, result))
        return true;
    env.AddError("Failed to lookup variable \"%s\".", name);
    return false;
}

bool VariableEvaluator::StoreResult(const Number& value, Environment& env) const {
    if (env.StoreVariable(name, value))
        return true;
    env.AddError("Failed to store variable \"%s\".", name);
    return false;
}

// Decided from the value stored at the time of the call, so the answer can change when the
// variable is reassigned. The store is searched directly because a missing name is no error yet;
// evaluation reports it.
Number* VariableEvaluator::CreateResultNumber(Environment& env) const {
    Utilities::Map<Number*>::TableEntry* entry = env.variables.Find(name);
    if (entry && entry->value && entry->value->IsTypeOf("StringNumber"))
        return new StringNumber;
    return nullptr;
}

StringEvaluator::StringEvaluator(const char* literal) : text(CopyText(literal)) {}

StringEvaluator::~StringEvaluator() {
    delete[] text;
}

// What the literal turns into is up to the type of the result number.
bool StringEvaluator::EvaluateResult(Number& result, Environment& env) const {
    return result.AssignString(text, env);
}

Number* StringEvaluator::CreateResultNumber(Environment&) const {
    return new StringNumber;
}

FunctionArgumentEvaluator::~FunctionArgumentEvaluator() {
    DeleteChild(argument);
}

bool FunctionArgumentEvaluator::EvaluateResult(Number& result, Environment& env) const {
    // Every argument a function evaluates, once or in a loop, is one step of the work budget.
    if (!env.TakeStep())
        return false;
    if (argument)
        return argument->EvaluateResult(result, env);
    env.AddError("Function argument evaluator has no argument to evaluate.");
    return false;
}

Number* FunctionArgumentEvaluator::CreateResultNumber(Environment& env) const {
    return argument ? argument->CreateResultNumber(env) : nullptr;
}

FunctionEvaluator::~FunctionEvaluator() {
    arguments.RemoveAll(true);
}

bool FunctionEvaluator::EvaluateArguments(Number**& numbers, int& count, Environment& env) const {
    numbers = nullptr;
    count = arguments.count;
    if (count == 0)
        return true;
    // The parentheses set every slot to null. If the second of three arguments fails, slots 0 and
    // 1 hold numbers and slot 2 is null, so the owner can delete the whole array on any exit.
    ArgumentNumbers owned(new Number*[count](), count);
    int index = 0;
    bool ok = true;
    for (Utilities::List::Item* it = arguments.head; it && ok; it = it->next, ++index) {
        // The list must hold nothing but FunctionArgumentEvaluator items, since this downcast is
        // unchecked.
        const FunctionArgumentEvaluator* argument = static_cast<const FunctionArgumentEvaluator*>(it);
        // The numbers come from this function node, which proposes no kind of its own.
        owned.numbers[index] = CreateResultNumberFor(this, env);
        // A number that could not be made ends the loop just as a failed argument does; later
        // arguments are then not evaluated.
        ok = owned.numbers[index] && argument->EvaluateResult(*owned.numbers[index], env);
    }
    if (!ok)
        return false;
    numbers = owned.numbers;
    owned.numbers = nullptr;  // the caller owns them now
    return true;
}

void FunctionEvaluator::DeleteArgumentNumbers(Number** numbers, int count) {
    if (!numbers)
        return;
    for (int i = 0; i < count; ++i) delete numbers[i];
    delete[] numbers;
}

// The range check comes first, so the walk from the head cannot run past the last item.
FunctionArgumentEvaluator* FunctionEvaluator::GetArgument(int index) const {
    if (index < 0 || index >= arguments.count)
        return nullptr;
    Utilities::List::Item* it = arguments.head;
    while (index-- > 0) it = it->next;
    return static_cast<FunctionArgumentEvaluator*>(it);
}

void FunctionEvaluator::AppendArgument(Evaluator* ownedArgument) {
    // The argument is released even when its wrapper cannot be made.
    Utilities::ScopeDelete<Evaluator> owned(ownedArgument);
    auto* wrapper = new FunctionArgumentEvaluator(ownedArgument);
    // From here the wrapper deletes the argument; leaving it in the guard as well would delete it
    // twice.
    owned.object = nullptr;
    // Inserting behind the tail keeps the call order that EvaluateArguments and GetArgument rely
    // on.
    arguments.InsertAfter(wrapper, arguments.tail);
}

}  // namespace Vantor
