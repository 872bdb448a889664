// from_string: compiles an expression text in the module environment, evaluates it and hands the
// multivector to Lua; also the conversion of string arguments wherever a handle is expected.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calculator/calculator.h"
#include "calculator/evaluator.h"
#include "containers/growing_text.h"
#include "containers/quoted_text.h"
#include "containers/work_budget.h"
#include "gacalc/multivector_number.h"
#include "geometry/sum_of_blades.h"
#include "module/guarded_work.h"
#include "module/limits_functions.h"
#include "module/live_multivectors.h"
#include "module/mivex_env.h"
#include "module/module_entry.h"
#include "module/module_environment.h"

namespace {

// The report of a failed compilation or evaluation holds every message while it is shorter than this;
// a line then counts the rest.
constexpr std::size_t kReportLimit = 65536;

enum class CompileOutcome { Done, CompileFailed, NoResult, EvaluationFailed, NotAMultivector };

// Writes the messages from position `first` on, oldest first, as "Error: %s\n" lines. The messages
// are walked once: a failing chain of 100000 operators leaves 200000 of them.
void ReportErrorsSince(MivexEnv& env, int first, Utilities::GrowingText& report) {
    const Utilities::List::Item* it = env.errors.head;
    for (int i = 0; it && i < first; ++i) it = it->next;
    int notShown = 0;
    for (; it; it = it->next) {
        if (report.size() >= kReportLimit)
            ++notShown;
        else
            report.AppendFormat("Error: %s\n", static_cast<const Vantor::Environment::Error*>(it)->message);
    }
    if (notShown > 0)
        report.AppendFormat("Error: %d more messages are not shown.\n", notShown);
    // Some failures of the parser (a lone operator or parenthesis) come without a message of their own.
    if (env.ErrorCount() == first)
        report.AppendFormat("Error: %s\n", "The expression failed without a message.");
}

// All C++ work of one compilation: every object made here is gone when it returns.
CompileOutcome CompileAndEvaluate(MivexEnv& env, const char* text, GeometricAlgebra::SumOfBlades& out,
                                  Utilities::GrowingText& report) {
    int first = env.ErrorCount();
    CompileOutcome outcome = CompileOutcome::Done;
    Vantor::Calculator calculator(&env, false);
    Utilities::ScopeDelete<Vantor::Evaluator> ownedTree(calculator.Compile(text));
    Vantor::Evaluator* tree = ownedTree.object;
    Utilities::ScopeDelete<Vantor::Number> ownedResult;
    Vantor::Number*& result = ownedResult.object;
    if (!tree) {
        outcome = CompileOutcome::CompileFailed;
    } else {
        Vantor::Environment* environment = env.IsTypeOf("Environment") ? &env : nullptr;
        result = environment ? tree->CreateResultNumber(*environment) : nullptr;
        if (!result)
            result = env.CreateNumber();
        if (!result) {
            outcome = CompileOutcome::NoResult;
        } else if (!tree->EvaluateResult(*result, env)) {
            outcome = CompileOutcome::EvaluationFailed;
        } else if (!result->IsTypeOf("MultivectorNumber")) {
            outcome = CompileOutcome::NotAMultivector;
        } else {
            // The result is this call's own: its blades move into the handle's multivector.
            out.AssignMovingFrom(static_cast<Vantor::MultivectorNumber*>(result)->multivector);
        }
    }
    if (outcome == CompileOutcome::CompileFailed || outcome == CompileOutcome::EvaluationFailed) {
        ReportErrorsSince(env, first, report);
    }
    // Each call reports only its own messages: older ones are forgotten.
    env.KeepNewestErrors(Vantor::Environment::keptErrorCount);
    return outcome;
}

// Raises the message of a failed outcome, quoting the expression as given; the report of a failed
// compilation or evaluation is on top of the stack. Lua formats the message, so it has no length limit.
[[noreturn]] void RaiseFailure(lua_State* L, CompileOutcome outcome, const char* quoted) {
    if (outcome == CompileOutcome::CompileFailed) {
        luaL_error(L, "The function \"from_string\" failed to compiled the given expression \"%s\".\n\n%s\n",
                   quoted, lua_tostring(L, -1));
    }
    if (outcome == CompileOutcome::EvaluationFailed) {
        luaL_error(L, "The function \"from_string\" failed to evaluate the expression \"%s\".\n\n%s\n", quoted,
                   lua_tostring(L, -1));
    }
    if (outcome == CompileOutcome::NotAMultivector) {
        RaiseError(L,
                   "The function \"from_string\" evaluated the expression \"%s\" to a value that is not a "
                   "multi-vector.",
                   quoted);
    }
    RaiseError(L, "The function \"from_string\" failed to allocate memory for the result of the given expression.");
}

}  // namespace

void ConvertTopToStringHandle(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The calculator reads texts up to their first NUL byte: a Lua string holding one is refused
    // rather than compiled in part.
    size_t nul = std::strlen(text);
    if (nul != length) {
        RaiseError(
            L, "The function \"from_string\" expects an expression without NUL bytes, but byte %zu is one.",
            nul + 1);
    }
    // The handle is made first and owns the result at once, so a raise leaks nothing.
    MultivectorHandle* handle = PushNewHandle(L);
    if (!handle)
        RaiseError(L,
                   "The function \"from_string\" failed to create user-data for the result of the given "
                   "expression.");
    if (const char* failure = RunGuarded([&] { handle->multivector = NewHandleMultivector(); }))
        RaiseError(L, "%s", failure);
    // Checked only now: making the handle can run a collection (or a script's metamethod) that
    // finalizes an unreachable module table and destroys its environment.
    if (!moduleEnvironment) {
        RaiseError(L, "The function \"%s\" has no module environment: its module was closed.", "from_string");
    }
    // The report of a failure, every line of it, becomes a Lua string under a protected call (see
    // PushGrowingText), pushed before the report exists.
    ReserveStack(L, 2);
    lua_pushcfunction(L, PushGrowingText);
    CompileOutcome outcome = CompileOutcome::NoResult;
    int status = LUA_OK;
    if (const char* failure = RunGuarded([&] {
            Utilities::GrowingText report;
            outcome = CompileAndEvaluate(*moduleEnvironment, text, *handle->multivector, report);
            if (outcome == CompileOutcome::CompileFailed || outcome == CompileOutcome::EvaluationFailed) {
                lua_pushlightuserdata(L, &report);
                status = lua_pcall(L, 1, 1, 0);
            }
        })) {
        RaiseError(L, "%s", failure);
    }
    if (status != LUA_OK)
        lua_error(L);  // out of memory while the report was copied, now that it is freed
    if (CallStopped()) {
        // The caller names the function that ran past its limit; the handle is left without value.
        DeleteHandleMultivector(handle->multivector);
        handle->multivector = nullptr;
        lua_pop(L, 1);  // the report, or the function that would have pushed one
        lua_remove(L, -2);
        return;
    }
    // The expression is quoted by its first few hundred characters, so the reasons always follow it.
    if (outcome != CompileOutcome::Done) {
        Utilities::QuotedText quoted(text);
        RaiseFailure(L, outcome, quoted.c_str());
    }
    lua_pop(L, 1);  // the function that would have pushed a report
    lua_remove(L, -2);
}

namespace {

// The value the literal of x compiles to, without a text in between: zero is the multivector without
// blades, as the literal 0 evaluates.
void AssignExactNumber(GeometricAlgebra::SumOfBlades& out, double x) {
    GeometricAlgebra::SumOfBlades number;
    number.AssignNumber(x);
    out.AddSum(number);
}

}  // namespace

int FromStringFunction(lua_State* L) {
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"from_string\" expects an argument.");
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        RaiseError(L, "The function \"from_string\" expects its argument to be a string.");
    }
    if (type == LUA_TNUMBER) {
        // A Lua number is taken as its exact double, never through a rounded text of it.
        double x = lua_tonumberx(L, -1, nullptr);
        if (!std::isfinite(x))
            RaiseError(L, "The function \"from_string\" expects a finite number, not %f.", x);
        MultivectorHandle* handle = PushNewHandle(L);
        if (!handle)
            RaiseError(L,
                       "The function \"from_string\" failed to create user-data for the result of the given "
                       "expression.");
        if (const char* failure = RunGuarded([&] {
                handle->multivector = NewHandleMultivector();
                AssignExactNumber(*handle->multivector, x);
            })) {
            RaiseError(L, "%s", failure);
        }
        lua_remove(L, -2);
        return 1;
    }
    BeginLimitedCall();
    long long heldBefore = Utilities::WorkBudget::LiveBytes();
    ConvertTopToStringHandle(L);
    RaiseIfStopped(L, "from_string");
    EndLimitedCall();
    ReportHandleBytes(L, Utilities::WorkBudget::LiveBytes() - heldBefore);
    return 1;
}
