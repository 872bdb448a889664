// The toolbox module functions (involute ... algebra), the methods of handles and def_sig's matrix
// form. Each runs under the call's limits, calls the algebra in a scope of its own, and raises after it.
#include "module/toolbox_bindings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "containers/work_budget.h"
#include "gacalc/toolbox_functions.h"
#include "geometry/multivector_toolbox.h"
#include "geometry/sum_of_blades.h"
#include "module/dispatcher.h"
#include "module/guarded_work.h"
#include "module/limits_functions.h"
#include "module/live_multivectors.h"
#include "module/mivex_env.h"
#include "module/module_entry.h"
#include "module/module_environment.h"
#include "scalar/expression.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::ToolboxOutcome;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// ---- arguments ----

// Turns the value at a stack position into a handle in place (numbers and strings are converted as
// everywhere); false when it is none. The compilation of a string that ran past the call's limits
// raises the limit's message in the name of `name`.
bool ConvertToHandle(lua_State* L, int index, const char* name) {
    // A caller may pass -1, which would mean the new handle once one is pushed, so the index is
    // fixed before anything is added to the stack.
    index = lua_absindex(L, index);
    ReserveStack(L, 1);
    bool pushed = false;
    MultivectorHandle* handle = GrabHandle(L, index, &pushed);
    // This comes before the handle is looked at: a conversion cut short by the limits raises the
    // limit's message, not the caller's complaint about a wrong type.
    RaiseIfStopped(L, name);
    // A value that already was a handle stays where it is. A handle made from a number or a string
    // lies on top and takes the old value's slot, which keeps it alive for the rest of the call.
    if (handle && pushed)
        lua_replace(L, index);
    return handle != nullptr;
}

// Keeps only the last n arguments, at stack positions 1..n, each turned into a handle; raises in the
// name of `name`.
void TakeHandleArguments(lua_State* L, const char* name, int n) {
    // Extra arguments are dropped from the bottom by the loop below, so with n = 1 a call f(a, b)
    // works on b. Too few arguments raise before anything is moved.
    if (lua_gettop(L) < n)
        RaiseError(L, "The function \"%s\" expects %d argument(s).", name, n);
    while (lua_gettop(L) > n) lua_remove(L, 1);
    ReserveStack(L, 1);  // the result
    for (int i = 1; i <= n; ++i) {
        if (!ConvertToHandle(L, i, name))
            RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name, i);
    }
}

// The multivector of the handle at a position, read only when it is used: a collection run by
// making a handle may have freed it through a script's own call of the collector.
SumOfBlades& MultivectorAt(lua_State* L, int index, const char* name) {
    // lua_touserdata answers null for a value that is no userdata, and a handle may be there with
    // its multivector gone, so both are tested before use.
    auto* handle = static_cast<MultivectorHandle*>(lua_touserdata(L, index));
    if (!handle || !handle->multivector)
        RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name, index);
    // The work runs guarded and the message is raised only afterwards, so an exception does not
    // travel through Lua's own frames.
    if (const char* failure = RunGuarded([&] { ListHandleBlades(handle->multivector); }))
        RaiseError(L, "%s", failure);
    return *handle->multivector;
}

// Pushes a new handle owning an empty multivector and answers it.
SumOfBlades& PushResult(lua_State* L, const char* name) {
    ReserveStack(L, 1);
    // The handle goes on the stack before its multivector exists. If making the multivector fails,
    // Lua already owns the handle and nothing has to be released here. The reference answered is
    // good only while the handle stays reachable, so callers leave it on the stack.
    MultivectorHandle* result = PushNewHandle(L);
    if (!result)
        RaiseError(L, "The function \"%s\" failed to create Lua user-data for the result.", name);
    if (const char* failure = RunGuarded([&] { result->multivector = NewHandleMultivector(); }))
        RaiseError(L, "%s", failure);
    return *result->multivector;
}

// The outcome's text completes the sentence begun with the function's name. Callers come here only
// with an outcome other than OK, and after RaiseIfStopped has had its turn.
[[noreturn]] void RaiseOutcome(lua_State* L, const char* name, ToolboxOutcome outcome) {
    RaiseError(L, "The function \"%s\" %s", name, Vantor::ToolboxOutcomeText(outcome));
}

// Runs C++ work that answers true on success; raises the work's exception message, the limit's
// message when the work ran past the call's limits, or `failed` worded for the function, once the
// work has released what it made.
template <typename Work>
void Guarded(lua_State* L, const char* name, Work&& work) {
    // The order of the three checks matters. Work stopped by the limits may also answer false, so
    // the exception's message comes first, the limit's second and the general failure last. The
    // work must not raise Lua errors itself, since its local objects are to be destroyed before
    // one is raised.
    bool ok = false;
    if (const char* failure = RunGuarded([&] { ok = work(); }))
        RaiseError(L, "%s", failure);
    RaiseIfStopped(L, name);
    if (!ok)
        RaiseError(L, "The function \"%s\" failed to perform the desired operation.", name);
}

// ---- the operations of the shared table ----

// All C++ work of one operation; the basis list is emptied before it returns.
struct BasisVectors {
    BasisVectors() = default;
    // Copying is ruled out so that one object alone is in charge of the list's items and empties
    // them once.
    BasisVectors(const BasisVectors&) = delete;
    BasisVectors& operator=(const BasisVectors&) = delete;
    ~BasisVectors() { list.RemoveAll(true); }
    List list;
};

// This must run inside RunGuarded and must not raise: the basis list is released by a destructor,
// which a Lua error jumping out of here could skip. Problems are therefore handed back as an
// outcome. Without a module environment the operation still runs, with an empty basis list.
ToolboxOutcome ComputeOperation(const Vantor::ToolboxOperation& op, SumOfBlades* const* args, SumOfBlades& r) {
    BasisVectors basis;
    if (moduleEnvironment)
        moduleEnvironment->CopyBasisVectors(basis.list);
    return op.compute(r, args, basis.list);
}

// One C function serves every operation of the shared table; the closure's upvalue says which.
// With two arguments the stack holds them at 1 and 2 and the result at 3, which is on top when the
// function returns 1.
int OperationFunction(lua_State* L) {
    auto* op = static_cast<const Vantor::ToolboxOperation*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = op->argumentCount;
    BeginLimitedCall();
    TakeHandleArguments(L, op->name, n);
    SumOfBlades& r = PushResult(L, op->name);
    // Room for two operands sets the largest argumentCount that an operation may have. For an
    // operation with one argument the second pointer stays null.
    SumOfBlades* args[2] = {nullptr, nullptr};
    // The operands are looked up only after the result's handle was made, because making a handle
    // can run the collector and with it a script's finalizers. Pointers taken earlier could be
    // stale.
    for (int i = 0; i < n; ++i) args[i] = &MultivectorAt(L, i + 1, op->name);
    ToolboxOutcome outcome = ToolboxOutcome::OK;
    if (const char* failure = RunGuarded([&] { outcome = ComputeOperation(*op, args, r); }))
        RaiseError(L, "%s", failure);
    RaiseIfStopped(L, op->name);
    EndLimitedCall();
    if (outcome != ToolboxOutcome::OK)
        RaiseOutcome(L, op->name, outcome);
    return 1;
}

// Only the address of the operation is stored in the closure, so the operation must live as long
// as Lua can call it. The const is cast away because Lua takes a plain void pointer;
// OperationFunction puts it back.
void PushOperation(lua_State* L, const Vantor::ToolboxOperation* op) {
    ReserveStack(L, 1);
    lua_pushlightuserdata(L, const_cast<Vantor::ToolboxOperation*>(op));
    lua_pushcclosure(L, OperationFunction, 1);
}

// A private copy of the argument in a new handle on top: a script's finalizer cannot reach it while
// Lua tables are built from it.
SumOfBlades& PushPrivateCopy(lua_State* L, const char* name) {
    // Afterwards the argument is at 1 and the copy at 2, on top. Zero blades are removed from the
    // copy alone, so the script's own multivector keeps them while the tables built from the copy
    // leave them out. The caller must have begun the limited call.
    TakeHandleArguments(L, name, 1);
    SumOfBlades& copy = PushResult(L, name);
    SumOfBlades& x = MultivectorAt(L, 1, name);
    Guarded(L, name, [&] { return copy.Assign(x) && copy.RemoveZeroBlades(); });
    return copy;
}

// ---- coefficient texts ----

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A "$" inside a name belongs to it, so "a$b" is read as one name and gets at most one mark in
// front.
bool IsNamePart(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

// MarkBareSymbols answers a pointer into this buffer, and its next call overwrites it. The text
// has to be copied before then, as MarkSymbolsAt does with lua_pushstring.
char markedText[ScalarAlgebra::kPrintBufferSize];

// A coefficient text may name its symbols without "$" ("c + 1"): every name that is no basis vector,
// no calculator variable and no function call gets one. Numbers, "$" names and quoted strings stay.
// Answers the marked text, or the text itself when the marked one would not fit.
const char* MarkBareSymbols(const char* text) {
    // With e1 a basis vector and c unknown, "2*c*e1" becomes "2*$c*e1" and "exp(c)" becomes
    // "exp($c)". The scan goes once from left to right and copies whatever it does not recognise
    // as it is.
    const MivexEnv* env = moduleEnvironment;
    int out = 0;
    // One byte is held back for the closing zero, so writing it after the loop cannot run past the
    // buffer.
    const int room = static_cast<int>(sizeof markedText) - 1;
    auto put = [&out, room](char c) {
        if (out >= room)
            return false;
        markedText[out++] = c;
        return true;
    };
    for (const char* p = text; *p;) {
        if (*p == '"') {
            // A quoted string is copied with both quotes. If the closing quote is missing, the
            // rest of the text counts as quoted.
            const char* end = std::strchr(p + 1, '"');
            const char* stop = end ? end + 1 : p + std::strlen(p);
            for (; p < stop; ++p) {
                if (!put(*p))
                    return text;
            }
        } else if (*p == '$' || (*p >= '0' && *p <= '9')) {
            // A marked name or a number, with whatever name characters follow it.
            if (!put(*p++))
                return text;
            // Letters directly after a digit are taken along with the number, so "1e5" is copied
            // whole. Otherwise e5 would be read as a name and the text would turn into "1$e5".
            while (IsNamePart(*p) || *p == '.') {
                if (!put(*p++))
                    return text;
            }
        } else if (IsNameStart(*p)) {
            const char* start = p;
            while (IsNamePart(*p)) ++p;
            // Blanks between a name and its parenthesis are skipped for the test only, so "exp
            // (c)" counts as a function call too. They are copied later by the main loop.
            const char* next = p;
            while (*next == ' ' || *next == '\t') ++next;
            char name[512];
            int length = static_cast<int>(p - start);
            // A name of 512 characters or more does not fit the lookup buffer with its closing
            // zero. It is treated as known and stays unmarked.
            bool known = *next == '(' || length >= static_cast<int>(sizeof name);
            if (!known) {
                std::memcpy(name, start, static_cast<size_t>(length));
                name[length] = '\0';
                // Without a module environment there is nothing to tell symbols from basis
                // vectors, so every name counts as known and no mark is added.
                known = !env || env->FindBasisIndex(name) >= 0 || env->variables.Find(name) != nullptr;
            }
            if (!known && !put('$'))
                return text;
            for (const char* q = start; q < p; ++q) {
                if (!put(*q))
                    return text;
            }
        } else if (!put(*p++)) {
            return text;
        }
    }
    markedText[out] = '\0';
    return markedText;
}

// Replaces a string at a stack position by its text with the symbols marked.
void MarkSymbolsAt(lua_State* L, int index) {
    // The type is tested exactly, since lua_isstring would also accept numbers. Numbers, handles
    // and other values pass through unchanged to the conversion that follows.
    if (lua_type(L, index) != LUA_TSTRING)
        return;
    index = lua_absindex(L, index);
    ReserveStack(L, 1);
    // lua_pushstring makes Lua's own copy, which frees the shared buffer for the next call. The
    // old string stays in its slot until the replacement, so its characters are still valid while
    // they are read.
    lua_pushstring(L, MarkBareSymbols(lua_tostring(L, index)));
    lua_replace(L, index);
}

// ---- grades, blades, coefs ----

int GradesFunction(lua_State* L) {
    BeginLimitedCall();
    SumOfBlades& x = PushPrivateCopy(L, "grades");
    // The steps for all blades are charged up front, because the grade tests below do no charging
    // of their own.
    for (const List::Item* it = x.blades.head; it; it = it->next) ChargeStep(L, "grades");
    int top = GeometricAlgebra::TopGrade(x);
    ReserveStack(L, 2);
    lua_createtable(L, 0, 0);
    int n = 0;
    // Grades are tried in rising order and n counts only those present, so the array is sorted and
    // has no gaps: a scalar plus a bivector gives {0, 2}.
    for (int k = 0; k <= top; ++k) {
        if (!GeometricAlgebra::HasGrade(x, k))
            continue;
        lua_pushinteger(L, k);
        lua_rawseti(L, -2, ++n);
    }
    EndLimitedCall();
    return 1;
}

// The blade's vector names joined by "^" ("1" for the scalar), and its coefficient as a number when
// it is one, else as text that reads back exactly ("2.5*$a").
bool BladeTexts(const Blade& b, char* name, int nameSize, char* coefficient, int coefficientSize,
                double& number, bool& isNumber) {
    // Grade 0 has no vector names to join, so it gets the fixed text "1". False is answered when a
    // text could not be printed, and the buffers are then not to be used.
    if (b.Grade() == 0) {
        std::strcpy(name, "1");
    } else if (!b.Print(name, nameSize, ScalarAlgebra::PRINT_SORT_KEY)) {
        return false;
    }
    // For a plain number the coefficient buffer is left untouched and may still hold the text of
    // an earlier blade. The caller has to look at isNumber before reading it.
    isNumber = b.coefficient.GetNumber(number);
    if (isNumber)
        return true;
    // The options come back also when printing throws (out of memory).
    struct ExactOptions {
        // The current options are saved by the member initialiser, before the body changes two of
        // them. The destructor puts the whole set back, so a user's set_format digits survive this
        // call.
        ExactOptions() : saved(ScalarAlgebra::CurrentPrintOptions()) {
            ScalarAlgebra::CurrentPrintOptions().digits = ScalarAlgebra::PrintOptions::kExactDigits;
            ScalarAlgebra::CurrentPrintOptions().markSymbols = true;
        }
        ExactOptions(const ExactOptions&) = delete;
        ExactOptions& operator=(const ExactOptions&) = delete;
        ~ExactOptions() { ScalarAlgebra::CurrentPrintOptions() = saved; }
        ScalarAlgebra::PrintOptions saved;
    } exact;
    // The text is printed while the exact options are in force; they are restored only after the
    // return value has been computed.
    return b.coefficient.Print(coefficient, coefficientSize, ScalarAlgebra::PRINT_PLAIN);
}

// Both buffers are reused for every blade of every call. That works because each text is pushed,
// and so copied by Lua, before the next blade is printed.
char nameText[ScalarAlgebra::kPrintBufferSize];
char coefficientText[ScalarAlgebra::kPrintBufferSize];

// For 2 + 3*(e1^e2) the keyed form builds {["1"] = 2, ["e1^e2"] = 3}, while the other form builds
// an array with entries such as {blade = "e1^e2", coef = 3}. The array follows the order of the
// blade list.
int BladeTableFunction(lua_State* L, const char* name, bool keyed) {
    BeginLimitedCall();
    SumOfBlades& x = PushPrivateCopy(L, name);
    ReserveStack(L, 4);
    // The table is sized from the number of blades, in its hash part for the keyed form and in its
    // array part otherwise, so it need not grow during the loop.
    lua_createtable(L, keyed ? 0 : x.blades.count, keyed ? x.blades.count : 0);
    int i = 0;
    for (const List::Item* it = x.blades.head; it; it = it->next) {
        ChargeStep(L, name);
        double number = 0.0;
        bool isNumber = false;
        bool printed = false;
        // Only the printing is guarded. The Lua calls that build the table stay outside, since
        // they may raise errors of their own.
        if (const char* failure = RunGuarded([&] {
                printed = BladeTexts(*static_cast<const Blade*>(it), nameText, sizeof nameText, coefficientText,
                                     sizeof coefficientText, number, isNumber);
            })) {
            RaiseError(L, "%s", failure);
        }
        if (!printed)
            RaiseError(L, "The function \"%s\" failed to print a blade of the given multivector.", name);
        if (keyed) {
            lua_pushstring(L, nameText);
        } else {
            lua_createtable(L, 0, 2);
            lua_pushstring(L, nameText);
            lua_setfield(L, -2, "blade");
        }
        if (isNumber) {
            lua_pushnumber(L, number);
        } else {
            lua_pushstring(L, coefficientText);
        }
        if (keyed) {
            // The key and the value lie above the result table, hence -3; lua_rawset takes both
            // off and leaves the table on top for the next blade.
            lua_rawset(L, -3);
        } else {
            lua_setfield(L, -2, "coef");
            lua_rawseti(L, -2, ++i);
        }
    }
    EndLimitedCall();
    return 1;
}

int BladesFunction(lua_State* L) {
    return BladeTableFunction(L, "blades", false);
}

int CoefsFunction(lua_State* L) {
    return BladeTableFunction(L, "coefs", true);
}

// The coefficient is the left factor. It may be any multivector, and the geometric product does
// not commute, so the order of the factors is part of the result. The product is destroyed on
// return, before Guarded can raise anything.
bool AccumulateProduct(SumOfBlades& sum, const SumOfBlades& coefficient, const SumOfBlades& blade) {
    SumOfBlades product;
    return product.AssignGeometricProduct(coefficient, blade) && sum.AddSum(product);
}

int FromBladesFunction(lua_State* L) {
    const char* const name = "from_blades";
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"%s\" expects 1 argument.", name);
    while (lua_gettop(L) > 1) lua_remove(L, 1);
    if (!lua_istable(L, 1))
        RaiseError(L, "The function \"%s\" expects an array of {blade = ..., coef = ...} tables.", name);
    BeginLimitedCall();
    // The sum starts empty and gathers the entries one after the other, so an empty array gives
    // the zero multivector. The reference is not kept, because the conversions in the loop can run
    // the collector; it is looked up again for each entry.
    SumOfBlades& sum = PushResult(L, name);  // at 2
    (void)sum;
    ReserveStack(L, 5);  // the entry, its blade and coef, a conversion
    for (lua_Integer i = 1;; ++i) {
        // This clears the previous entry's slots, so that the entry, its blade and its coef are at
        // 3, 4 and 5 in every round.
        lua_settop(L, 2);
        lua_rawgeti(L, 1, i);  // 3
        // The first nil ends the array, so entries after a gap are not read.
        if (lua_isnil(L, 3))
            break;
        ChargeStep(L, name);
        if (!lua_istable(L, 3))
            RaiseError(L, "The function \"%s\" expects entry %d to be a {blade = ..., coef = ...} table.", name,
                       static_cast<int>(i));
        lua_pushliteral(L, "blade");
        GetTableEntry(L, 3);  // 4
        lua_pushliteral(L, "coef");
        GetTableEntry(L, 3);  // 5
        if (lua_isnil(L, 4))
            RaiseError(L, "The function \"%s\" expects entry %d to have a blade.", name, static_cast<int>(i));
        // An entry without a coef counts once: {blade = "e1"} adds e1 itself.
        if (lua_isnil(L, 5)) {
            lua_pushnumber(L, 1.0);
            lua_replace(L, 5);
        }
        // Only the coefficient has its bare names marked: {blade = "e1", coef = "c + 1"} adds ($c
        // + 1)*e1. The blade's text is converted as written.
        MarkSymbolsAt(L, 5);
        for (int slot = 4; slot <= 5; ++slot) {
            if (!ConvertToHandle(L, slot, name))
                RaiseError(L, "The function \"%s\" failed to read the %s of entry %d.", name,
                           slot == 4 ? "blade" : "coef", static_cast<int>(i));
        }
        // All three references are taken after both conversions, with no new handle made between
        // here and the end of the addition.
        SumOfBlades& total = MultivectorAt(L, 2, name);
        SumOfBlades& coefficient = MultivectorAt(L, 5, name);
        SumOfBlades& blade = MultivectorAt(L, 4, name);
        Guarded(L, name, [&] { return AccumulateProduct(total, coefficient, blade); });
    }
    lua_settop(L, 2);
    EndLimitedCall();
    return 1;
}

// ---- subs, deriv, chop ----

constexpr int kMaxSubstitutions = 256;

// Hands the collected symbol values to the algebra. It owns nothing: the names are characters of
// Lua strings and the values point into handles or at a local zero, so it must not outlive the
// call to Substitute.
class HandleValues : public GeometricAlgebra::SymbolValues {
  public:
    const RationalExpression* ValueOf(const char* name) const override {
        // The search runs from the front, so if "a" and "$a" are both keys of one table, the one
        // collected first is used. Null means that no value was given for the symbol.
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(names[i], name) == 0)
                return values[i];
        }
        return nullptr;
    }
    const char* names[kMaxSubstitutions];
    const RationalExpression* values[kMaxSubstitutions];
    int count = 0;
};

// NotAScalar goes with a filled-in badEntry, which lets the caller name the symbol at fault after
// the C++ work has ended.
enum class SubsOutcome { Done, NotAScalar, Failed };

// All C++ work of subs: the value handles must be scalars; zero values read as the number 0.
SubsOutcome Substitute(SumOfBlades& r, const SumOfBlades& x, const char* const* names, SumOfBlades* const* values,
                       int count, int& badEntry) {
    // The lookup holds a pointer to this object for values without blades, so it is declared first
    // and lives until the substitution is done.
    RationalExpression zero(0.0);
    HandleValues lookup;
    for (int i = 0; i < count; ++i) {
        // Zero blades go first, so that 3 + 0*e1 counts as the scalar 3. What remains must be
        // nothing or a single blade of grade 0; a value such as e1 is refused. This changes the
        // value's own multivector.
        values[i]->RemoveZeroBlades();
        const SumOfBlades& v = *values[i];
        if (v.blades.count > 1 || (v.blades.count == 1 && static_cast<const Blade*>(v.blades.head)->Grade() != 0)) {
            badEntry = i;
            return SubsOutcome::NotAScalar;
        }
        lookup.names[i] = names[i];
        lookup.values[i] = v.blades.count == 0 ? &zero : &static_cast<const Blade*>(v.blades.head)->coefficient;
    }
    lookup.count = count;
    return GeometricAlgebra::AssignSubstitution(r, x, lookup) ? SubsOutcome::Done : SubsOutcome::Failed;
}

int SubsFunction(lua_State* L) {
    const char* const name = "subs";
    if (lua_gettop(L) < 2)
        RaiseError(L, "The function \"%s\" expects 2 argument(s).", name);
    while (lua_gettop(L) > 2) lua_remove(L, 1);
    if (!lua_istable(L, 2))
        RaiseError(L, "The function \"%s\" expects a table of symbol = value as its second argument.", name);
    BeginLimitedCall();
    if (!ConvertToHandle(L, 1, name))
        RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name, 1);
    // 3: the converted values, kept alive; 4 on: the loop's key and value.
    ReserveStack(L, 5);
    // The table at 3 holds one handle per symbol under the index count + 1, matching names[count].
    // It keeps handles made from numbers and strings alive once they leave the stack.
    lua_createtable(L, 0, 0);
    const char* names[kMaxSubstitutions];
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // Keys must be real strings. Besides the meaning, lua_tostring would turn a number key
        // into a string in place, and lua_next could then no longer find its way.
        if (lua_type(L, -2) != LUA_TSTRING)
            RaiseError(L, "The function \"%s\" expects the names of symbols (strings) as keys.", name);
        if (count >= kMaxSubstitutions)
            RaiseError(L, "The function \"%s\" takes at most %d symbols at once.", name, kMaxSubstitutions);
        const char* symbol = lua_tostring(L, -2);  // a key of the table at 2: alive as long as it is
        // Names are compared without the mark, so the keys "$a" and "a" both stand for the symbol
        // a.
        if (symbol[0] == '$')
            ++symbol;
        MarkSymbolsAt(L, -1);
        if (!ConvertToHandle(L, -1, name))
            RaiseError(L, "The function \"%s\" expects a number, a string or a multi-vector for \"%.64s\".", name,
                       symbol);
        lua_pushvalue(L, -1);
        lua_rawseti(L, 3, count + 1);
        names[count++] = symbol;
        // The value is popped and the key left on top, which is what lua_next needs to find the
        // next pair.
        lua_pop(L, 1);
    }
    SumOfBlades& r = PushResult(L, name);
    SumOfBlades* values[kMaxSubstitutions];
    // The multivectors are looked up in a second pass, once every conversion is finished and the
    // result's handle exists. Popping each handle is fine because the table at 3 still holds it,
    // and it leaves the result on top again.
    for (int i = 0; i < count; ++i) {
        lua_rawgeti(L, 3, i + 1);
        values[i] = &MultivectorAt(L, -1, name);
        lua_pop(L, 1);
    }
    int badEntry = 0;
    SubsOutcome outcome = SubsOutcome::Failed;
    SumOfBlades& x = MultivectorAt(L, 1, name);
    if (const char* failure = RunGuarded([&] { outcome = Substitute(r, x, names, values, count, badEntry); }))
        RaiseError(L, "%s", failure);
    RaiseIfStopped(L, name);
    // By now the C++ objects are gone and the limits have been checked, so raising is possible
    // here. Failed leaves the switch for the message below it.
    switch (outcome) {
        case SubsOutcome::Done:
            EndLimitedCall();
            return 1;
        case SubsOutcome::NotAScalar:
            RaiseError(L, "The function \"%s\" expects a scalar value for \"%.64s\".", name, names[badEntry]);
        case SubsOutcome::Failed:
            break;
    }
    RaiseError(L, "The function \"%s\" failed to substitute: a denominator became zero.", name);
}

int DerivFunction(lua_State* L) {
    const char* const name = "deriv";
    if (lua_gettop(L) < 2)
        RaiseError(L, "The function \"%s\" expects 2 argument(s).", name);
    while (lua_gettop(L) > 2) lua_remove(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING)
        RaiseError(L, "The function \"%s\" expects the name of a symbol (a string) as its second argument.", name);
    BeginLimitedCall();
    ReserveStack(L, 3);
    // The three calls swap the two arguments: from (x, name) to (x, name, name), then (x, name),
    // then (name, x). The messages still speak of argument 1, the caller's position for the
    // multivector.
    lua_pushvalue(L, 2);
    lua_remove(L, 2);
    lua_insert(L, 1);  // the name at 1, the multivector at 2
    if (!ConvertToHandle(L, 2, name))
        RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name, 1);
    // The string stays at position 1 until the function returns, which keeps this pointer valid
    // through the derivative.
    const char* symbol = lua_tostring(L, 1);
    if (symbol[0] == '$')
        ++symbol;
    SumOfBlades& r = PushResult(L, name);
    SumOfBlades& x = MultivectorAt(L, 2, name);
    Guarded(L, name, [&] { return r.AssignDerivative(x, symbol); });
    EndLimitedCall();
    return 1;
}

int ChopFunction(lua_State* L) {
    const char* const name = "chop";
    double eps = 1e-10;
    // The last argument is a tolerance only if something stands before it: chop(3) works on the
    // number 3, while chop(x, 0.01) uses 0.01. It is popped so that the multivector becomes the
    // last argument.
    if (lua_gettop(L) >= 2 && lua_type(L, -1) == LUA_TNUMBER) {
        eps = lua_tonumberx(L, -1, nullptr);
        lua_pop(L, 1);
        // Written as a negation so that NaN is refused too, as every comparison with NaN is false.
        if (!(eps >= 0))
            RaiseError(L, "The function \"%s\" expects a tolerance that is a number not below 0.", name);
    }
    BeginLimitedCall();
    TakeHandleArguments(L, name, 1);
    SumOfBlades& r = PushResult(L, name);
    SumOfBlades& x = MultivectorAt(L, 1, name);
    Guarded(L, name, [&] { return GeometricAlgebra::AssignChopped(r, x, eps); });
    EndLimitedCall();
    return 1;
}

// ---- printing options ----

int CheckedDigits(lua_State* L, int index, const char* name) {
    // lua_tonumberx answers 0 for a value that is no number, so callers test the type first. The
    // negated range test refuses NaN, and the comparison with floor refuses values such as 2.5.
    // The cast at the end then cannot overflow.
    double d = lua_tonumberx(L, index, nullptr);
    if (!(d >= 0 && d <= ScalarAlgebra::PrintOptions::kMaxDigits) || d != std::floor(d)) {
        RaiseError(L, "The function \"%s\" expects a number of digits that is an integer from 0 to %d.", name,
                   ScalarAlgebra::PrintOptions::kMaxDigits);
    }
    return static_cast<int>(d);
}

int SetFormatFunction(lua_State* L) {
    const char* const name = "set_format";
    if (lua_gettop(L) < 1 || !lua_istable(L, -1))
        RaiseError(L, "The function \"%s\" expects a table of options, such as {digits = 6}.", name);
    ReserveStack(L, 1);
    lua_getfield(L, -1, "digits");
    // A table without digits puts the default back, so set_format({}) works as a reset.
    int digits = ScalarAlgebra::PrintOptions::kDefaultDigits;
    if (!lua_isnil(L, -1)) {
        if (lua_type(L, -1) != LUA_TNUMBER)
            RaiseError(L, "The function \"%s\" expects a number of digits that is an integer from 0 to %d.", name,
                       ScalarAlgebra::PrintOptions::kMaxDigits);
        digits = CheckedDigits(L, -1, name);
    }
    // The options change only after the value has passed its checks; a refused call leaves them as
    // they were.
    ScalarAlgebra::CurrentPrintOptions().digits = digits;
    return 0;
}

// ---- algebras ----

struct NamedAlgebra {
    const char* name;
    int count;
    const char* vectors[5];
};

// A row's position here is the case number in NamedSignature. Rows and cases have to be changed
// together.
const NamedAlgebra kNamedAlgebras[] = {
    {"g3", 3, {"e1", "e2", "e3"}},
    {"sta", 4, {"e0", "e1", "e2", "e3"}},
    {"pga3", 4, {"e0", "e1", "e2", "e3"}},
    {"cga3", 5, {"e1", "e2", "e3", "no", "ni"}},
};

// The inner product of vectors i and j (0-based) of a named algebra.
double NamedSignature(int algebra, int i, int j) {
    // In sta e0 squares to 1 and the others to -1; in pga3 e0 squares to 0 and the others to 1.
    switch (algebra) {
        case 0:
            return i == j ? 1.0 : 0.0;
        case 1:
            return i == j ? (i == 0 ? 1.0 : -1.0) : 0.0;
        case 2:
            return i == j ? (i == 0 ? 0.0 : 1.0) : 0.0;
        default:
            // For cga3 the indices 3 and 4 are no and ni. Each squares to 0 and their product with
            // each other is -1, while e1 to e3 are ordinary unit vectors orthogonal to both.
            if (i < 3 || j < 3)
                return i == j ? 1.0 : 0.0;
            return i == j ? 0.0 : -1.0;
    }
}

// The limit applies to each of p, q and r and to their sum, and it sizes the name arrays of
// AlgebraFunction.
constexpr int kMaxAlgebraVectors = 64;

// Defines count vectors with the given names and signature; pushes their handles.
int DefineAlgebra(lua_State* L, const char* function, const char* const* names, int count,
                  double (*signature)(int, int, const void*), const void* data) {
    if (!moduleEnvironment)
        RaiseError(L, "The function \"%s\" has no module environment: its module was closed.", function);
    MivexEnv& env = *moduleEnvironment;
    // The old algebra is gone from here on, whatever happens to the new one, so arguments have to
    // be checked by the caller before this point.
    env.ClearAlgebra();
    // The call is charged what the new algebra takes, not less for the old one it frees.
    BeginLimitedCall();
    // -1 means no failure. The loops only note where they stopped; the error is raised once the
    // guarded work has ended.
    int failedName = -1;
    int failedRow = -1, failedColumn = -1;
    // Each name and each entry of the signature is a step, as in def_basis and def_sig.
    using Utilities::WorkBudget;
    if (const char* failure = RunGuarded([&] {
            // Charge answers false once the limits are reached, which ends the loop quietly for
            // RaiseIfStopped to report. All names are added before any signature entry, since the
            // entries refer to vectors by index. Both (i, j) and (j, i) are set, so four vectors
            // take 4 + 16 = 20 steps.
            for (int i = 0; i < count && failedName < 0 && WorkBudget::Charge(); ++i) {
                if (!env.AddBasisName(names[i]))
                    failedName = i;
            }
            for (int i = 0; i < count && failedName < 0 && failedRow < 0 && !CallStopped(); ++i) {
                for (int j = 0; j < count && failedRow < 0 && WorkBudget::Charge(); ++j) {
                    if (!env.SetSignature(i, j, signature(i, j, data))) {
                        failedRow = i;
                        failedColumn = j;
                    }
                }
            }
        })) {
        RaiseError(L, "%s", failure);
    }
    RaiseIfStopped(L, function);
    if (failedName >= 0)
        RaiseError(L, "The function \"%s\" failed to register the basis vector \"%s\".", function, names[failedName]);
    if (failedRow >= 0)
        RaiseError(L, "The function \"%s\" failed to set the signature at (%d,%d).", function, failedRow + 1,
                   failedColumn + 1);
    // The arguments are dropped here, so neither the names nor the data may depend on strings held
    // only by the stack. The callers pass static tables or their own local variables.
    lua_settop(L, 0);
    // Up to 64 results can exceed the stack room that Lua guarantees a C function, so it is asked
    // for explicitly.
    if (!lua_checkstack(L, count + 2))
        RaiseError(L, "The function \"%s\" has no stack room for %d basis vectors.", function, count);
    // Each name becomes one handle in its place, so the handles come back in the order of the
    // names and the script can assign them all at once.
    for (int i = 0; i < count; ++i) {
        lua_pushstring(L, names[i]);
        ConvertTopToStringHandle(L);
        RaiseIfStopped(L, function);
    }
    EndLimitedCall();
    return count;
}

// The first p vectors square to 1, the next q to -1 and the last r to 0.
struct SignatureCounts {
    int p, q, r;
};

int AlgebraFunction(lua_State* L) {
    const char* const name = "algebra";
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"%s\" expects 1 argument.", name);
    while (lua_gettop(L) > 1) lua_remove(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* wanted = lua_tostring(L, 1);
        for (int a = 0; a < static_cast<int>(sizeof kNamedAlgebras / sizeof kNamedAlgebras[0]); ++a) {
            if (std::strcmp(kNamedAlgebras[a].name, wanted) == 0) {
                return DefineAlgebra(L, name, kNamedAlgebras[a].vectors, kNamedAlgebras[a].count,
                                     [](int i, int j, const void* data) {
                                         // The signature is a plain function pointer, so the
                                         // lambda captures nothing and gets the algebra's index
                                         // through data. The address of the loop variable is
                                         // enough, because DefineAlgebra is finished with it
                                         // before it returns.
                                         return NamedSignature(*static_cast<const int*>(data), i, j);
                                     },
                                     &a);
            }
        }
        RaiseError(L, "The function \"%s\" knows the algebras \"g3\", \"sta\", \"pga3\" and \"cga3\", not \"%.64s\".",
                   name, wanted);
    }
    if (!lua_istable(L, 1))
        RaiseError(L, "The function \"%s\" expects a name (\"g3\", \"sta\", \"pga3\", \"cga3\") or a table {p = , q = , r = }.",
                   name);
    int counts[3] = {0, 0, 0};
    const char* const keys[3] = {"p", "q", "r"};
    ReserveStack(L, 1);
    for (int k = 0; k < 3; ++k) {
        lua_getfield(L, 1, keys[k]);
        // A missing key counts as 0, so {p = 3} is a complete description.
        if (!lua_isnil(L, -1)) {
            double d = lua_tonumberx(L, -1, nullptr);
            if (lua_type(L, -1) != LUA_TNUMBER || !(d >= 0 && d <= kMaxAlgebraVectors) || d != std::floor(d))
                RaiseError(L, "The function \"%s\" expects %s to be an integer from 0 to %d.", name, keys[k],
                           kMaxAlgebraVectors);
            counts[k] = static_cast<int>(d);
        }
        lua_pop(L, 1);
    }
    // Each count is at most 64, so the sum is at most 192 and cannot overflow; it is then held to
    // the same limit itself.
    int count = counts[0] + counts[1] + counts[2];
    if (count < 1 || count > kMaxAlgebraVectors)
        RaiseError(L, "The function \"%s\" expects p + q + r to be from 1 to %d.", name, kMaxAlgebraVectors);
    static char storage[kMaxAlgebraVectors][8];
    const char* names[kMaxAlgebraVectors];
    for (int i = 0; i < count; ++i) {
        // The longest name, "e64", takes four bytes with its closing zero and fits into the eight
        // of a slot.
        std::snprintf(storage[i], sizeof storage[i], "e%d", i + 1);
        names[i] = storage[i];
    }
    SignatureCounts signature = {counts[0], counts[1], counts[2]};
    return DefineAlgebra(L, name, names, count,
                         [](int i, int j, const void* data) {
                             const auto& s = *static_cast<const SignatureCounts*>(data);
                             if (i != j)
                                 return 0.0;
                             // With p = 3, q = 1 and r = 1, indices 0 to 2 give 1, index 3 gives
                             // -1 and index 4 gives 0.
                             return i < s.p ? 1.0 : (i < s.p + s.q ? -1.0 : 0.0);
                         },
                         &signature);
}

// ---- registration ----

struct NamedFunction {
    const char* name;
    lua_CFunction function;  // none: the toolbox operation of that name
};

// The module functions after the first 27, in the order the table is filled.
const NamedFunction kToolboxFunctions[] = {
    {"involute", nullptr},
    {"conjugate", nullptr},
    {"even", nullptr},
    {"odd", nullptr},
    {"grades", GradesFunction},
    {"lc", nullptr},
    {"rc", nullptr},
    {"sp", nullptr},
    {"comm", nullptr},
    {"acomm", nullptr},
    {"bar", DispatchEntry<OP_BAR>},
    {"norm", nullptr},
    {"normalize", nullptr},
    {"sandwich", nullptr},
    {"project", nullptr},
    {"reject", nullptr},
    {"reflect", nullptr},
    {"dual", nullptr},
    {"undual", nullptr},
    {"meet", nullptr},
    {"join", nullptr},
    {"exp", nullptr},
    {"log", nullptr},
    {"sqrt", nullptr},
    {"blades", BladesFunction},
    {"from_blades", FromBladesFunction},
    {"coefs", CoefsFunction},
    {"subs", SubsFunction},
    {"deriv", DerivFunction},
    {"chop", ChopFunction},
    {"set_format", SetFormatFunction},
    {"algebra", AlgebraFunction},
};

// The module functions that take no multivector first, and so are no methods of handles; every other
// module function is one, by its name.
const char* const kNoMethods[] = {
    "version", "def_basis", "def_sig", "def_bar", "from_string", "from_number", "set_limits",
    "from_blades", "set_format", "algebra",
};

// True says only that the name is not on the list above. A name that exists nowhere passes as well
// and is turned down later, by the searches in PushHandleMethod.
bool IsMethod(const char* name) {
    for (const char* no : kNoMethods) {
        if (std::strcmp(name, no) == 0)
            return false;
    }
    return true;
}

// Pushes exactly one value and answers true, or pushes nothing and answers false. Callers rely on
// this to keep the stack in balance.
bool PushNamedFunction(lua_State* L, const NamedFunction& f) {
    if (f.function) {
        lua_pushcfunction(L, f.function);
        return true;
    }
    const Vantor::ToolboxOperation* op = Vantor::FindToolboxOperation(f.name);
    if (!op)
        return false;
    PushOperation(L, op);
    return true;
}

}  // namespace

// Expects the module table on top of the stack. Each function is taken off by lua_setfield, so the
// table is on top again for the next one. A name without an operation is passed over.
void RegisterToolboxFunctions(lua_State* L) {
    for (const NamedFunction& f : kToolboxFunctions) {
        if (PushNamedFunction(L, f))
            lua_setfield(L, -2, f.name);
    }
}

// Counts the rows of the table, whether or not an operation was found for them.
int ToolboxFunctionCount() {
    return static_cast<int>(sizeof kToolboxFunctions / sizeof kToolboxFunctions[0]);
}

// Answers true with the function on top, or false with the stack unchanged. The names excluded as
// methods are turned away before any search.
bool PushHandleMethod(lua_State* L, const char* key) {
    if (!IsMethod(key))
        return false;
    // x:grade(k) is x:get_grade_part(k), the one method without a module function of its name.
    const char* name = std::strcmp(key, "grade") == 0 ? "get_grade_part" : key;
    // The module's other functions are asked first, so they win if a name should be in both
    // places.
    if (lua_CFunction function = FindModuleFunction(name)) {
        lua_pushcfunction(L, function);
        return true;
    }
    for (const NamedFunction& f : kToolboxFunctions) {
        if (std::strcmp(f.name, name) == 0)
            return PushNamedFunction(L, f);
    }
    return false;
}

int DefSigFromMatrix(lua_State* L) {
    const char* const name = "def_sig";
    if (!moduleEnvironment)
        RaiseError(L, "The function \"%s\" has no module environment: its module was closed.", name);
    // The matrix is the last argument and its position is taken as an absolute index, which stays
    // right while rows and entries are pushed above it.
    int matrix = lua_gettop(L);
    // The size comes from the basis defined so far, not from the table: rows and columns beyond n
    // are not read, and with no basis vectors nothing is set.
    int n = moduleEnvironment->basisCount;
    ReserveStack(L, 2);
    for (int i = 1; i <= n; ++i) {
        // Lua counts rows and columns from 1 and SetSignature from 0. With two vectors, {{1, 0},
        // {0, -1}} sets (0,0) to 1 and (1,1) to -1.
        lua_rawgeti(L, matrix, i);
        if (!lua_istable(L, -1))
            RaiseError(L, "The function \"%s\" expects row %d of the matrix to be a table of %d numbers.", name, i, n);
        for (int j = 1; j <= n; ++j) {
            lua_rawgeti(L, -1, j);
            if (lua_type(L, -1) != LUA_TNUMBER)
                RaiseError(L, "The function \"%s\" expects row %d of the matrix to be a table of %d numbers.", name, i,
                           n);
            double value = lua_tonumberx(L, -1, nullptr);
            // Every entry is a step of its own, so n vectors cost n*n steps.
            ChargeStep(L, name);
            bool set = false;
            if (const char* failure = RunGuarded([&] { set = moduleEnvironment->SetSignature(i - 1, j - 1, value); }))
                RaiseError(L, "%s", failure);
            if (!std::isfinite(value) || !set)
                RaiseError(L, "The function \"def_sig\" failed to set the basis vector IP table entry at (%d,%d) to %f.",
                           i, j, value);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

// Answers -1 when no digits were given, which cannot be mistaken for a checked number of digits,
// as those start at 0. A lone number is left alone as the value to work on. Digits that were found
// are popped, so the caller sees only its other arguments.
int TakeDigitsArgument(lua_State* L, const char* name) {
    if (lua_gettop(L) < 2 || lua_type(L, -1) != LUA_TNUMBER)
        return -1;
    int digits = CheckedDigits(L, -1, name);
    lua_pop(L, 1);
    return digits;
}
