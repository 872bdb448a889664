// String numbers: text storage, conversion to and from other numbers, and evaluation of the text
// through a cached tree with a process-wide bound on nesting.
#include "calculator/string_number.h"

#include <cstdio>
#include <cstring>

#include "calculator/environment.h"
#include "calculator/evaluator.h"
#include "calculator/parser.h"
#include "calculator/tokenizer.h"
#include "containers/growing_text.h"
#include "containers/quoted_text.h"

namespace Vantor {

namespace {

// String evaluations in progress, shared by every environment of the process.
int recursionDepth = 0;

// The one parser of every string number; it keeps no state, so sharing it is safe.
const Parser sharedParser;

}  // namespace

// The count covers the whole process, not one object or environment. It is 0 when no Evaluate is
// running and includes a call that is about to be refused for depth.
int StringNumber::RecursionDepth() {
    return recursionDepth;
}

StringNumber::~StringNumber() {
    delete[] text;
    delete cachedTree;
}

// Only the text is copied. The new object starts without a tree and parses its own on first
// evaluation, so no two strings share a cachedTree that both would delete.
Number* StringNumber::Copy(Environment& env) const {
    Utilities::ScopeDelete<StringNumber> copy(new StringNumber);
    copy.object->AssignString(text, env);
    StringNumber* made = copy.object;
    // Clearing the guard's pointer hands the object to the caller; otherwise the guard would
    // delete what is being returned.
    copy.object = nullptr;
    return made;
}

// A cut is reported by the result, not by an error message. With bufferSize 4, "1+23" gives room
// 3, leaves "1+2" in the buffer and returns false, while "1+2" fits exactly and returns true.
bool StringNumber::Print(char* buffer, int bufferSize, bool, Environment&) const {
    if (!buffer || bufferSize <= 0)
        return false;
    const char* source = text ? text : "";
    size_t length = std::strlen(source);
    size_t room = static_cast<size_t>(bufferSize) - 1;
    size_t taken = length < room ? length : room;
    std::memcpy(buffer, source, taken);
    buffer[taken] = '\0';
    return taken == length;
}

bool StringNumber::PrintWhole(Utilities::GrowingText& out, bool, Environment&) const {
    return out.Append(text ? text : "");
}

// The "%f" format keeps six decimals, so 0.1 is stored as "0.100000" and 0.0000001 as "0.000000".
bool StringNumber::AssignDouble(double value, Environment& env) {
    char scratch[scratchSize];
    int n = std::snprintf(scratch, sizeof scratch, "%f", value);
    if (n < 0 || n >= scratchSize)
        return false;
    return AssignString(scratch, env);
}

bool StringNumber::Assign(const Number& other, Environment& env) {
    // Self-assignment returns early and so keeps the parsed tree.
    if (&other == this)
        return true;
    // The type test makes the cast valid. Taking the text directly also spares strings the scratch
    // buffer's length limit.
    if (other.IsTypeOf("StringNumber"))
        return AssignString(static_cast<const StringNumber&>(other).text, env);
    char scratch[scratchSize];
    scratch[0] = '\0';
    if (!other.Print(scratch, scratchSize, false, env))
        return false;
    // The last byte is forced to NUL so that strlen stays inside the buffer whatever the printer
    // wrote. A form of 510 characters passes; one of 511 is refused.
    scratch[scratchSize - 1] = '\0';
    // A text that reaches the last byte may have been cut by the printer: refuse it.
    if (std::strlen(scratch) >= static_cast<size_t>(scratchSize - 1))
        return false;
    return AssignString(scratch, env);
}

// The new text is copied before the old one is freed, so newText may point into this object's own
// text. Null is stored as null, which printing and parsing treat as an empty string.
bool StringNumber::AssignString(const char* newText, Environment&) {
    char* copy = nullptr;
    if (newText) {
        size_t n = std::strlen(newText) + 1;
        copy = new char[n];
        std::memcpy(copy, newText, n);
    }
    delete[] text;
    text = copy;
    // The tree belongs to the old text, so it goes together with cacheValid.
    delete cachedTree;
    cachedTree = nullptr;
    cacheValid = false;
    return true;
}

bool StringNumber::GetDouble(double&, Environment&) const {
    return false;
}

// A string target first takes over this text and is then overwritten by the result; other targets
// go straight to evaluation.
bool StringNumber::AssignTo(Number& target, Environment& env) {
    if (target.IsTypeOf("StringNumber") && !target.Assign(*this, env))
        return false;
    return Evaluate(target, env);
}

// Arithmetic, zero, one, predicates and calculus all refuse by returning false, leaving text and
// cache as they were.
bool StringNumber::AssignSum(const Number&, const Number&, Environment&) {
    return false;
}
bool StringNumber::AssignDifference(const Number&, const Number&, Environment&) {
    return false;
}
bool StringNumber::AssignProduct(const Number&, const Number&, Environment&) {
    return false;
}
bool StringNumber::AssignQuotient(const Number&, const Number&, Environment&) {
    return false;
}
bool StringNumber::AssignZero(Environment&) {
    return false;
}
bool StringNumber::AssignOne(Environment&) {
    return false;
}
bool StringNumber::IsZero(bool&, Environment&) const {
    return false;
}
bool StringNumber::ReservedPredicate(bool&, Environment&) const {
    return false;
}
bool StringNumber::AssignDerivative(const Number&, const char*, Environment&) {
    return false;
}
bool StringNumber::AssignAntiDerivative(const Number&, const char*, Environment&) {
    return false;
}

// A failure leaves cacheValid false and no tree, so the next call tokenizes and parses the same
// text again.
bool StringNumber::Refresh(Environment& env) {
    if (cacheValid)
        return true;
    delete cachedTree;
    cachedTree = nullptr;
    const char* source = text ? text : "";
    Utilities::DeletingList tokens;
    if (!Tokenizer().Tokenize(source, tokens, env)) {
        tokens.RemoveAll(true);
        env.AddError("The string \"%s\" does not tokenize.", Utilities::QuotedText(source).c_str());
        return false;
    }
    // Parse empties the token list on success and failure alike, so no cleanup follows here.
    cachedTree = sharedParser.Parse(tokens, env);
    if (!cachedTree) {
        env.AddError("The string \"%s\" does not parse.", Utilities::QuotedText(source).c_str());
        return false;
    }
    cacheValid = true;
    return true;
}

bool StringNumber::Evaluate(Number& target, Environment& env) {
    const char* shown = text ? text : "";
    // The depth is given back on every way out, an exception's included.
    struct DepthTaken {
        DepthTaken() { ++recursionDepth; }
        DepthTaken(const DepthTaken&) = delete;
        DepthTaken& operator=(const DepthTaken&) = delete;
        ~DepthTaken() { --recursionDepth; }
    } depthTaken;
    // The count already includes this call: the tenth nested evaluation runs and the eleventh is
    // refused.
    if (recursionDepth > maxRecursionDepth) {
        env.AddError("Bailing out to prevent possible infinite recursion.");
        return false;
    }
    if (!Refresh(env)) {
        env.AddError("Failed to refresh cache for string number \"%s\".", Utilities::QuotedText(shown).c_str());
        return false;
    }
    bool evaluated;
    if (&target == this) {
        // Evaluating into itself would replace the text, and so delete the tree, while it runs.
        StringNumber scratch;
        // The own text is replaced only after the tree has finished, and stays unchanged if
        // evaluation fails.
        evaluated = cachedTree->EvaluateResult(scratch, env) && AssignString(scratch.text, env);
    } else {
        evaluated = cachedTree->EvaluateResult(target, env);
    }
    if (!evaluated) {
        // Added after the errors from inside the tree, so the list reads from innermost cause
        // outwards.
        env.AddError("Failed to evaluate cached evaluation tree for \"%s\".", Utilities::QuotedText(text).c_str());
        return false;
    }
    return true;
}

}  // namespace Vantor
