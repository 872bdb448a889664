// The base environment: variable store, error list, output channel and the default factory answers.
// Number types, constants and functions of a particular setting belong to derived environments.
#include "calculator/environment.h"

#include <cstdio>
#include <cstring>

#include "calculator/builtin_functions.h"
#include "calculator/evaluator.h"
#include "calculator/number.h"
#include "containers/growing_text.h"
#include "containers/quoted_text.h"
#include "containers/work_budget.h"

namespace Vantor {

Environment::Error::Error(const char* text) {
    size_t n = std::strlen(text) + 1;
    message = new char[n];
    std::memcpy(message, text, n);
}

Environment::Error::~Error() {
    delete[] message;
}

Environment::Environment() = default;

Environment::~Environment() {
    errors.RemoveAll(true);
    variables.RemoveAllDeletingValues();
}

void Environment::PrintInformation() {
    Output("Functions available in every environment:\n\n");
    Output("\tenv_info() -- Show environment information.\n");
    Output("\tdump_vars() -- Display all currently stored variables.\n");
    Output("\n");
}

bool Environment::TakeStep() {
    if (Utilities::WorkBudget::Charge())
        return true;
    ReportStop();
    return false;
}

void Environment::ReportStop() {
    if (!Utilities::WorkBudget::TakeReport())
        return;
    char reason[messageBufferSize];
    Utilities::WorkBudget::Describe(reason, sizeof reason);
    errors.InsertAfter(new Error(reason), errors.tail);
}

FunctionEvaluator* Environment::CreateFunction(const char* name) {
    return CreateBuiltinFunction(name);
}

Evaluator* Environment::CreateBinaryOperator(const char*, Evaluator*, Evaluator*, bool&) {
    return nullptr;
}

Evaluator* Environment::CreateUnaryOperator(const char*, Evaluator*, bool&) {
    return nullptr;
}

bool Environment::LookupVariable(const char* name, Number& result) {
    Utilities::Map<Number*>::TableEntry* entry = variables.Find(name);
    if (!entry || !entry->value) {
        AddError("Failed to find variable \"%s\" in the environment.", name ? name : "");
        return false;
    }
    return result.Assign(*entry->value, *this);
}

bool Environment::StoreVariable(const char* name, const Number& value) {
    // The copy is made first: value may be the stored number itself, and a failed copy leaves the
    // variable as it was.
    Utilities::ScopeDelete<Number> copy(value.Copy(*this));
    if (!copy.object)
        return false;
    if (Utilities::Map<Number*>::TableEntry* entry = variables.Find(name)) {
        delete entry->value;
        variables.Remove(name);
    }
    if (!variables.Insert(name, copy.object))
        return false;
    copy.object = nullptr;  // the variable owns it now
    return true;
}

void Environment::AddError(const char* format, ...) {
    // A product that stopped at a limit cannot say so itself: the reason goes before the first message
    // of the failure it caused.
    ReportStop();
    char buffer[messageBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    // Control bytes of the user's text show escaped (\x1b), within the same 1023 characters.
    char escaped[messageBufferSize];
    Utilities::EscapeControlBytes(buffer, escaped, sizeof escaped);
    errors.InsertAfter(new Error(escaped), errors.tail);
}

void Environment::KeepNewestErrors(int count) {
    while (errors.count > (count > 0 ? count : 0)) errors.Remove(errors.head, true);
}

const char* Environment::ErrorMessage(int index) const {
    if (index < 0)
        return nullptr;
    for (const Utilities::List::Item* it = errors.head; it; it = it->next) {
        if (index-- == 0)
            return static_cast<const Error*>(it)->message;
    }
    return nullptr;
}

bool Environment::AppendOutput(const char* text) {
    if (outputText)
        return outputText->Append(text);
    if (!outputBuffer || outputBufferSize == 0)
        return false;
    size_t used = strnlen(outputBuffer, outputBufferSize);
    if (used >= outputBufferSize)
        return false;  // not NUL-terminated within its size: leave it alone
    size_t room = outputBufferSize - 1 - used;
    size_t length = std::strlen(text);
    size_t taken = length < room ? length : room;
    std::memcpy(outputBuffer + used, text, taken);
    outputBuffer[used + taken] = '\0';
    return taken == length;
}

bool Environment::Output(const char* format, ...) {
    if (outputText) {
        va_list args;
        va_start(args, format);
        bool appended = outputText->AppendFormatList(format, args);
        va_end(args);
        return appended;
    }
    if (!outputBuffer)
        return false;
    char scratch[outputScratchSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (n < 0)
        return false;
    bool appended = AppendOutput(scratch);
    return appended && n < outputScratchSize;
}

bool Environment::PrintNumber(const Number& number) {
    // The number's text, of any length, is data: it is appended verbatim, not used as a format, and not
    // cut to the output scratch buffer.
    Utilities::GrowingText text;
    return number.PrintWhole(text, false, *this) && AppendOutput(text.c_str());
}

bool Environment::PrintVariables() {
    int n = variables.count;
    if (n == 0)
        return Output("\nThere are currently no variables stored.\n\n");
    bool ok = n == 1 ? Output("There is 1 variable:\n\n") : Output("\nThere are %d variables:\n\n", n);
    for (Utilities::Map<Number*>::Iterator it(variables); it.entry; it.Next()) {
        ok = Output("%s = ", it.entry->key) && ok;
        ok = (it.entry->value && PrintNumber(*it.entry->value)) && ok;
        ok = Output("\n") && ok;
    }
    return Output("\n") && ok;
}

}  // namespace Vantor
