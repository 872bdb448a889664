// def_basis, def_sig and def_bar: the script's algebra, read from Lua tables and from the script's own
// functions called in protected mode (each name and entry a step of the call), kept in the environment.
#include <cmath>

#include "containers/quoted_text.h"
#include "module/guarded_work.h"
#include "module/limits_functions.h"
#include "module/mivex_env.h"
#include "module/module_entry.h"
#include "module/module_environment.h"
#include "module/toolbox_bindings.h"

namespace {

MivexEnv* CurrentEnvironment(lua_State* L, const char* function) {
    if (!moduleEnvironment)
        RaiseError(L, "The function \"%s\" has no module environment: its module was closed.", function);
    return moduleEnvironment;
}

// Lua's integer conversion of a number, truncating towards zero, without undefined behaviour for
// values outside the range of the result.
long long ToInteger(lua_State* L, int index) {
    double d = lua_tonumberx(L, index, nullptr);
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return 9200000000000000000LL;
    if (d <= -9.2e18)
        return -9200000000000000000LL;
    return static_cast<long long>(d);
}

}  // namespace

int DefBasisFunction(lua_State* L) {
    MivexEnv* environment = CurrentEnvironment(L, "def_basis");
    environment->ClearAlgebra();
    // The call is charged what the new basis takes, not less for the old one it frees.
    BeginLimitedCall();
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"def_basis\" expects 1 argument.");
    if (!lua_istable(L, -1)) {
        RaiseError(
            L, "The function \"def_basis\" expects a table (array of strings) as its one and only argument.");
    }
    int table = lua_gettop(L);
    ReserveStack(L, 1);  // each element is popped before the next is read
    for (lua_Integer i = 1;; ++i) {
        lua_pushinteger(L, i);
        GetTableEntry(L, table);
        int type = lua_type(L, -1);
        if (type == LUA_TNIL)
            break;
        if (type != LUA_TSTRING && type != LUA_TNUMBER) {
            RaiseError(L, "The function \"def_basis\" encountered a non-string value in the given array.");
        }
        const char* name = lua_tostring(L, -1);
        // The element's function may have run a script that closed the module meanwhile.
        environment = CurrentEnvironment(L, "def_basis");
        ChargeStep(L, "def_basis");
        bool added = false;
        if (const char* failure = RunGuarded([&] { added = environment->AddBasisName(name); }))
            RaiseError(L, "%s", failure);
        if (!added) {
            char shown[kErrorBufferSize];
            Utilities::EscapeControlBytes(name, shown, sizeof shown);
            RaiseError(L,
                       "The function \"def_basis\" failed to register the basis vector \"%s\".  It may be a "
                       "duplicate.\n",
                       shown);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, table - 1);
    EndLimitedCall();
    return 0;
}

int DefSigFunction(lua_State* L) {
    CurrentEnvironment(L, "def_sig")->DeleteSignature();
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"def_sig\" expects 1 argument.");
    BeginLimitedCall();
    if (lua_istable(L, -1)) {
        DefSigFromMatrix(L);
        EndLimitedCall();
        return 0;
    }
    if (!lua_isfunction(L, -1))
        RaiseError(L, "The function \"def_sig\" expects a function as its one and only argument.");
    int function = lua_gettop(L);
    ReserveStack(L, 3);  // the function and its two arguments; its result is popped
    int n = moduleEnvironment->basisCount;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            lua_pushvalue(L, function);
            lua_pushinteger(L, i);
            lua_pushinteger(L, j);
            int status = CallScriptFunction(L, 2, 1);
            if (status == LUA_ERRMEM) {
                EndLimitedCall();
                lua_error(L);  // running out of memory is the caller's error as it is
            }
            if (status != LUA_OK) {
                RaiseError(L,
                           "The function \"def_sig\" encountered an error while trying to evaluate the given "
                           "function at (%d,%d).",
                           i, j);
            }
            if (!lua_isnumber(L, -1))
                RaiseError(L,
                           "The function \"def_sig\" expects the given function to always return a number.");
            double value = lua_tonumberx(L, -1, nullptr);
            // The script's function may have redefined the basis or closed the module: the store
            // checks the indexes against the tables as they are now.
            MivexEnv* environment = CurrentEnvironment(L, "def_sig");
            ChargeStep(L, "def_sig");
            bool set = false;
            if (const char* failure = RunGuarded([&] { set = environment->SetSignature(i - 1, j - 1, value); }))
                RaiseError(L, "%s", failure);
            if (!set) {
                RaiseError(L,
                           "The function \"def_sig\" failed to set the basis vector IP table entry at "
                           "(%d,%d) to %f.",
                           i, j, value);
            }
            lua_pop(L, 1);
        }
    }
    EndLimitedCall();
    return 0;
}

int DefBarFunction(lua_State* L) {
    CurrentEnvironment(L, "def_bar")->DeleteBarMap();
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"def_bar\" expects 1 argument.");
    if (!lua_isfunction(L, -1))
        RaiseError(L, "The function \"def_bar\" expects a function as its one and only argument.");
    BeginLimitedCall();
    int function = lua_gettop(L);
    ReserveStack(L, 2);  // the function and its argument, then its two results, popped
    int n = moduleEnvironment->basisCount;
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, function);
        lua_pushinteger(L, i);
        int status = CallScriptFunction(L, 1, 2);
        if (status == LUA_ERRMEM) {
            EndLimitedCall();
            lua_error(L);  // running out of memory is the caller's error as it is
        }
        if (status != LUA_OK) {
            RaiseError(L,
                       "The function \"def_bar\" encountered an error while trying to evaluate the given "
                       "function at index %d.",
                       i);
        }
        if (!lua_isnumber(L, -2) || !lua_isnumber(L, -1)) {
            RaiseError(L,
                       "The function \"def_bar\" expects the given function to return two numbers.  The "
                       "first is an index, "
                       "the second, a sign.");
        }
        long long index = ToInteger(L, -2);
        long long sign = ToInteger(L, -1);
        if (index < 1 || index > n) {
            RaiseError(L, "The function \"def_bar\" expects an index in the range [1,%d], but got %lld.", n,
                       index);
        }
        if (sign != 1 && sign != -1)
            RaiseError(L, "The function \"def_bar\" expects a sign of -1 or +1, but got %lld.", sign);
        MivexEnv* environment = CurrentEnvironment(L, "def_bar");
        ChargeStep(L, "def_bar");
        bool set = false;
        if (const char* failure = RunGuarded([&] {
                set = environment->SetBar(i - 1, static_cast<int>(index - 1), static_cast<int>(sign));
            })) {
            RaiseError(L, "%s", failure);
        }
        if (!set) {
            RaiseError(L,
                       "The function \"def_bar\" failed to set the bar map at index %d with index %lld and "
                       "sign %lld.",
                       i - 1, index - 1, sign);
        }
        lua_pop(L, 2);
    }
    EndLimitedCall();
    return 0;
}
