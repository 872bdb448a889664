// Dispatch: argument grabbing, the sixteen operations on multivectors and their messages; indexing
// of handles by grade, by key and by the names of Lua variables; equality of handles.
#include "module/dispatcher.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "containers/work_budget.h"
#include "geometry/sum_of_blades.h"
#include "module/guarded_work.h"
#include "module/limits_functions.h"
#include "module/live_multivectors.h"
#include "module/module_entry.h"
#include "module/toolbox_bindings.h"

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using ScalarAlgebra::RationalExpression;

namespace {

// The name of each code in messages, indexed by code; see OperationCode.
const char* const kOperationNames[OPERATION_COUNT] = {
    "copy",           "negate",         "invert_l", "invert_r", "reverse", "mag",    "bar",
    "sum/add",        "dif/sub",        "gp",       "ip",       "op",      "gp_inv", "coef",
    "get_grade_part", "set_grade_part",
};

int ArgumentCount(int code) {
    if (code <= OP_BAR)
        return 1;
    if (code <= OP_GET_GRADE_PART)
        return 2;
    return 3;
}

enum class Outcome { Done, Failed, Singular, NotABasisBlade };

// The grade named by a scalar argument, truncated towards zero; false when it is no scalar.
bool GradeOf(const SumOfBlades& m, int& grade) {
    double v = 0.0;
    if (!m.GetNumber(v))
        return false;
    if (std::isnan(v) || v >= static_cast<double>(INT_MAX) || v <= static_cast<double>(INT_MIN)) {
        grade = INT_MIN;  // a grade no blade has
    } else {
        grade = static_cast<int>(v);
    }
    return true;
}

// The computation of one operation into r. Every C++ temporary lives in this frame and is gone
// before the caller raises.
Outcome Compute(int code, SumOfBlades* const* args, SumOfBlades& r) {
    SumOfBlades& a = *args[0];
    switch (code) {
        case OP_COPY:
            return r.Assign(a) ? Outcome::Done : Outcome::Failed;
        case OP_NEGATE: {
            if (!r.Assign(a))
                return Outcome::Failed;
            RationalExpression minusOne(-1.0);
            for (auto* it = r.blades.head; it; it = it->next) {
                if (!static_cast<Blade*>(it)->Scale(minusOne))
                    return Outcome::Failed;
            }
            return Outcome::Done;
        }
        case OP_INVERT_LEFT:
        case OP_INVERT_RIGHT: {
            SumOfBlades::InverseResult result = SumOfBlades::INVERSE_FOUND;
            auto type = code == OP_INVERT_LEFT ? SumOfBlades::LEFT_INVERSE : SumOfBlades::RIGHT_INVERSE;
            // A singular multivector has the inverse zero; only an impossible computation fails.
            return r.AssignGeometricInverse(a, type, result) ? Outcome::Done : Outcome::Failed;
        }
        case OP_REVERSE:
            return r.Assign(a) && r.Reverse() ? Outcome::Done : Outcome::Failed;
        case OP_MAGNITUDE: {
            RationalExpression square;
            if (!a.GetSquareMagnitude(square))
                return Outcome::Failed;
            return r.AssignNumber(std::sqrt(square.NumberValue())) ? Outcome::Done : Outcome::Failed;
        }
        case OP_BAR:
            return r.AssignBar(a) ? Outcome::Done : Outcome::Failed;
        case OP_SUM:
            return r.AssignSum(a, *args[1]) ? Outcome::Done : Outcome::Failed;
        case OP_DIFFERENCE:
            return r.AssignDifference(a, *args[1]) ? Outcome::Done : Outcome::Failed;
        case OP_GEOMETRIC_PRODUCT:
            return r.AssignGeometricProduct(a, *args[1]) ? Outcome::Done : Outcome::Failed;
        case OP_INNER_PRODUCT:
            return r.AssignInnerProduct(a, *args[1]) ? Outcome::Done : Outcome::Failed;
        case OP_OUTER_PRODUCT:
            return r.AssignOuterProduct(a, *args[1]) ? Outcome::Done : Outcome::Failed;
        case OP_PRODUCT_WITH_INVERSE: {
            SumOfBlades inverse;
            SumOfBlades::InverseResult result = SumOfBlades::INVERSE_FOUND;
            bool computed = inverse.AssignGeometricInverse(*args[1], SumOfBlades::RIGHT_INVERSE, result);
            if (result == SumOfBlades::SINGULAR)
                return Outcome::Singular;
            if (!computed)
                return Outcome::Failed;
            return r.AssignGeometricProduct(a, inverse) ? Outcome::Done : Outcome::Failed;
        }
        case OP_COEFFICIENT: {
            const SumOfBlades& b = *args[1];
            if (b.blades.count != 1)
                return Outcome::NotABasisBlade;
            Blade basis;
            RationalExpression c;
            if (!basis.Assign(*static_cast<const Blade*>(b.blades.head)) || !basis.GetCoefficientIn(a, c)) {
                return Outcome::Failed;
            }
            return r.AssignScalar(c) ? Outcome::Done : Outcome::Failed;
        }
        case OP_GET_GRADE_PART: {
            int grade = 0;
            if (!GradeOf(*args[1], grade))
                return Outcome::Failed;
            return r.AssignGradePart(grade, a) ? Outcome::Done : Outcome::Failed;
        }
        case OP_SET_GRADE_PART: {
            int grade = 0;
            if (!GradeOf(*args[1], grade))
                return Outcome::Failed;
            // Replacing a grade of a multivector by a part of itself works on a copy of the part.
            SumOfBlades copy;
            SumOfBlades* part = args[2];
            if (part == &a) {
                if (!copy.Assign(*part))
                    return Outcome::Failed;
                part = &copy;
            }
            if (!a.SetGradePart(grade, *part))
                return Outcome::Failed;
            return r.Assign(a) ? Outcome::Done : Outcome::Failed;
        }
        default:
            return Outcome::Failed;
    }
}

}  // namespace

int Dispatch(lua_State* L, int code) {
    if (code < 0 || code >= OPERATION_COUNT) {
        RaiseError(L, "The function \"%s\" doesn't take any arguments, yet is expected to grab arguments.",
                   "???");
    }
    const char* name = kOperationNames[code];
    int n = ArgumentCount(code);
    if (lua_gettop(L) < n)
        RaiseError(L, "The function \"%s\" expects %d argument(s).", name, n);

    // The budget covers the whole call, the compilation of string arguments included.
    BeginLimitedCall();
    long long heldBefore = Utilities::WorkBudget::LiveBytes();
    MultivectorHandle* handles[3] = {nullptr, nullptr, nullptr};
    int temporaries = 0;
    // Each argument may become a temporary handle, and the result is one more.
    ReserveStack(L, n + 1);
    for (int i = 0; i < n; ++i) {
        bool pushed = false;
        MultivectorHandle* handle = GrabHandle(L, i - n - temporaries, &pushed);
        if (!handle)
            RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name,
                       i + 1);
        handles[i] = handle;
        if (pushed)
            ++temporaries;
        RaiseIfStopped(L, name);
    }

    // The result handle is made first and owns the result at once, so a raise below leaks nothing.
    MultivectorHandle* result = PushNewHandle(L);
    if (!result)
        RaiseError(L, "The function \"%s\" failed to create Lua user-data for the result.", name);
    if (const char* failure = RunGuarded([&] { result->multivector = NewHandleMultivector(); }))
        RaiseError(L, "%s", failure);

    // The multivectors are read only now: converting a later argument or making the result can run a
    // collection, and a finalizer of the script may free an argument's multivector by calling the
    // handle's collector itself. The handles' blocks stay valid on the stack.
    SumOfBlades* args[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < n; ++i) {
        args[i] = handles[i]->multivector;
        if (!args[i])
            RaiseError(L, "The function \"%s\" failed to grab argument %d.  Is it the right type?", name,
                       i + 1);
    }

    Outcome outcome = Outcome::Failed;
    if (const char* failure = RunGuarded([&] {
            bool sum = code == OP_SUM || code == OP_DIFFERENCE;
            if (sum && AssignSharedSum(result->multivector, args[0], args[1], code == OP_DIFFERENCE)) {
                outcome = Outcome::Done;
                return;
            }
            for (int i = 0; i < n; ++i) ListHandleBlades(args[i]);
            outcome = Compute(code, args, *result->multivector);
        })) {
        RaiseError(L, "%s", failure);
    }
    if (CallStopped()) {
        // What the stopped call made goes at once, not when the collector finds the handle.
        DeleteHandleMultivector(result->multivector);
        result->multivector = nullptr;
        RaiseIfStopped(L, name);
    }
    switch (outcome) {
        case Outcome::Done:
            break;
        case Outcome::Failed:
            RaiseError(L, "The function \"%s\" failed to perform the desired operation.", name);
        case Outcome::Singular:
            RaiseError(L, "The function \"%s\" encountered a singular multi-vector.", name);
        case Outcome::NotABasisBlade:
            RaiseError(L,
                       "The function \"coef\" expects its second argument to be a basis blade, not a blade "
                       "in general "
                       "and certainly not a non-homogeneous multivector.");
    }
    // With the arguments still on the stack: a finalizer the collector runs may free none of them.
    EndLimitedCall();
    ReportHandleBytes(L, Utilities::WorkBudget::LiveBytes() - heldBefore);
    for (int i = 0; i < n + temporaries; ++i) lua_remove(L, -2);
    return 1;
}

int PushLuaVariable(lua_State* L, const char* name) {
    // At most two values are on the stack at once here: the innermost match so far and the value
    // being looked at. A frame may hold some 250 locals and temporaries of one name.
    luaL_checkstack(L, 2, "no room on the Lua stack to look up a variable");
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar)) {
        bool found = false;
        for (int i = 1;; ++i) {
            const char* local = lua_getlocal(L, &ar, i);
            if (!local)
                break;
            if (std::strcmp(local, name) != 0) {
                lua_pop(L, 1);
            } else if (found) {
                // A later match is more inner; it shadows the one kept so far.
                lua_remove(L, -2);
            } else {
                found = true;
            }
        }
        if (found)
            return 1;
        lua_getinfo(L, "f", &ar);
        for (int i = 1;; ++i) {
            const char* upvalue = lua_getupvalue(L, -1, i);
            if (!upvalue)
                break;
            if (std::strcmp(upvalue, name) == 0) {
                lua_remove(L, -2);
                return 1;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_getglobal(L, name);
    return 1;
}

int IndexHandle(lua_State* L) {
    int keyType = lua_type(L, 2);
    if (keyType == LUA_TNUMBER || (keyType == LUA_TSTRING && lua_isnumber(L, 2))) {
        lua_settop(L, 2);
        return Dispatch(L, OP_GET_GRADE_PART);
    }
    if (keyType == LUA_TSTRING) {
        ReserveStack(L, 1);
        const char* key = lua_tostring(L, 2);
        if (std::strcmp(key, "copy") == 0) {
            lua_pushcfunction(L, DispatchEntry<OP_COPY>);
        } else if (std::strcmp(key, "bar") == 0) {
            lua_pushcfunction(L, DispatchEntry<OP_BAR>);
        } else if (std::strcmp(key, "latex") == 0) {
            lua_pushcfunction(L, ToLatexStringFunction);
        } else if (std::strcmp(key, "tonumber") == 0) {
            lua_pushcfunction(L, ToNumberFunction);
        } else if (PushHandleMethod(L, key)) {
            // a module function taking the handle first: x:reverse(), x:grade(2), x:dual()
        } else {
            lua_settop(L, 2);
            PushLuaVariable(L, key);
            if (lua_type(L, -1) != LUA_TUSERDATA) {
                lua_pushnil(L);
                return 1;
            }
            lua_remove(L, 2);
            return Dispatch(L, OP_INNER_PRODUCT);
        }
        return 1;
    }
    if (keyType == LUA_TUSERDATA) {
        lua_settop(L, 2);
        return Dispatch(L, OP_INNER_PRODUCT);
    }
    ReserveStack(L, 1);
    lua_pushnil(L);
    return 1;
}

int NewIndexHandle(lua_State* L) {
    int keyType = lua_type(L, 2);
    if (lua_gettop(L) >= 3 && (keyType == LUA_TNUMBER || (keyType == LUA_TSTRING && lua_isnumber(L, 2)))) {
        lua_settop(L, 3);
        return Dispatch(L, OP_SET_GRADE_PART);
    }
    ReserveStack(L, 1);
    lua_pushnil(L);
    return 1;
}

namespace {

enum class EqualityOutcome { Equal, Unequal, DifferenceFailed, MagnitudeFailed };

// Two multivectors are equal exactly when their difference has no blade with a nonzero coefficient.
EqualityOutcome CompareMultivectors(const SumOfBlades& first, const SumOfBlades& second) {
    SumOfBlades difference;
    if (!difference.AssignDifference(first, second))
        return EqualityOutcome::DifferenceFailed;
    RationalExpression square;
    if (!difference.GetSquareMagnitude(square))
        return EqualityOutcome::MagnitudeFailed;
    double v = 0.0;
    if (square.GetNumber(v))
        return v == 0.0 ? EqualityOutcome::Equal : EqualityOutcome::Unequal;
    // A symbolic difference is zero only when every coefficient is structurally zero.
    for (auto* it = difference.blades.head; it; it = it->next) {
        if (!static_cast<Blade*>(it)->coefficient.IsZero())
            return EqualityOutcome::Unequal;
    }
    return EqualityOutcome::Equal;
}

#if LUA_VERSION_NUM >= 503
// True when both values have a metatable whose raw __eq is the same function.
bool HaveSameEquality(lua_State* L, int first, int second) {
    ReserveStack(L, 4);
    bool same = false;
    if (lua_getmetatable(L, first)) {
        if (lua_getmetatable(L, second)) {
            lua_pushliteral(L, "__eq");
            lua_rawget(L, -3);
            lua_pushliteral(L, "__eq");
            lua_rawget(L, -3);
            same = !lua_isnil(L, -1) && lua_rawequal(L, -1, -2);
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
    }
    return same;
}
#endif

}  // namespace

int LengthOfHandle(lua_State* L) {
#if LUA_VERSION_NUM < 502
    // Lua 5.1 and LuaJIT pass nil as a second operand of # where 5.2 passes the operand again.
    if (lua_gettop(L) == 2 && lua_isnil(L, 2))
        lua_settop(L, 1);
#endif
    return Dispatch(L, OP_MAGNITUDE);
}

int EqualHandles(lua_State* L) {
#if LUA_VERSION_NUM >= 503
    // From 5.3 on, == asks either operand's __eq, also when a handle meets another library's userdata;
    // as in 5.1 and 5.2, two userdata are compared only when both carry this same __eq.
    if (lua_gettop(L) >= 2 && lua_type(L, -2) == LUA_TUSERDATA && lua_type(L, -1) == LUA_TUSERDATA &&
        !HaveSameEquality(L, lua_absindex(L, -2), lua_absindex(L, -1))) {
        lua_pushboolean(L, 0);
        return 1;
    }
#endif
    if (lua_gettop(L) < 2)
        RaiseError(L, "The function \"eq\" expects 2 arguments.");
    MultivectorHandle* first = GrabHandle(L, -2);
    if (!first)
        RaiseError(L, "The function \"eq\" failed to grab its first argument.");
    MultivectorHandle* second = GrabHandle(L, -1);
    if (!second)
        RaiseError(L, "The function \"eq\" failed to grab its second argument.");
    BeginLimitedCall();
    EqualityOutcome outcome = EqualityOutcome::DifferenceFailed;
    if (const char* failure = RunGuarded(
            [&] {
                ListHandleBlades(first->multivector);
                ListHandleBlades(second->multivector);
                outcome = CompareMultivectors(*first->multivector, *second->multivector);
            })) {
        RaiseError(L, "%s", failure);
    }
    RaiseIfStopped(L, "eq");
    EndLimitedCall();
    if (outcome == EqualityOutcome::DifferenceFailed) {
        RaiseError(
            L, "The function \"eq\" encountered an internal error while performing a difference operation.");
    }
    if (outcome == EqualityOutcome::MagnitudeFailed) {
        RaiseError(L,
                   "The function \"eq\" encountered an internal error while trying to grab the square "
                   "magnitude of a difference.");
    }
    lua_pop(L, 2);
    ReserveStack(L, 1);
    lua_pushboolean(L, outcome == EqualityOutcome::Equal);
    return 1;
}
