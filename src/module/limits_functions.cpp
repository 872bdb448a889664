// set_limits and the budget of each call of a module function: a limit of evaluation steps and
// product terms, a limit of the bytes a call may add, each unlimited until a script sets it.
#include "module/limits_functions.h"

#include <cmath>
#include <cstring>

#include "containers/work_budget.h"
#include "module/mivex_env.h"
#include "module/module_entry.h"
#include "module/module_environment.h"

using Utilities::WorkBudget;

namespace {

// The largest limit a Lua number gives exactly.
constexpr double kLargestLimit = 9007199254740992.0;  // 2^53

const char* const kLimitNames[2] = {"steps", "memory"};
// The field of the returned table that reports the bytes the module's work holds now.
const char* const kHeldName = "held";

// The limit a value names: a whole number from 1 to 2^53, or math.huge or false for none. False when
// the value is none of these.
bool ReadLimit(lua_State* L, int index, std::uint64_t& limit) {
    if (lua_type(L, index) == LUA_TBOOLEAN && !lua_toboolean(L, index)) {
        limit = WorkBudget::kUnlimited;
        return true;
    }
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    double value = lua_tonumber(L, index);
    if (value == HUGE_VAL) {
        limit = WorkBudget::kUnlimited;
        return true;
    }
    if (!(value >= 1.0 && value <= kLargestLimit) || std::floor(value) != value)
        return false;
    limit = static_cast<std::uint64_t>(value);
    return true;
}

void PushLimit(lua_State* L, std::uint64_t limit) {
    if (limit == WorkBudget::kUnlimited)
        lua_pushnumber(L, HUGE_VAL);
    else
        lua_pushnumber(L, static_cast<double>(limit));
}

// The protected body of GetTableEntry: table and key as arguments.
int IndexTable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

void BeginLimitedCall() {
    if (moduleEnvironment)
        WorkBudget::Begin(moduleEnvironment->stepLimit, moduleEnvironment->memoryLimit);
    else
        WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
}

void EndLimitedCall() {
    WorkBudget::Begin(WorkBudget::kUnlimited, WorkBudget::kUnlimited);
}

bool CallStopped() {
    return WorkBudget::Stopped() != WorkBudget::NOT_STOPPED;
}

void ChargeStep(lua_State* L, const char* function) {
    if (!WorkBudget::Charge())
        RaiseIfStopped(L, function);
}

int CallScriptFunction(lua_State* L, int arguments, int results) {
    const WorkBudget::Account account = WorkBudget::Suspend();
    int status = lua_pcall(L, arguments, results, 0);
    WorkBudget::Resume(account);
    return status;
}

void GetTableEntry(lua_State* L, int table) {
    table = lua_absindex(L, table);
    ReserveStack(L, 2);
    lua_pushcfunction(L, IndexTable);
    lua_insert(L, -2);
    lua_pushvalue(L, table);
    lua_insert(L, -2);
    if (CallScriptFunction(L, 2, 1) != LUA_OK) {
        EndLimitedCall();
        lua_error(L);
    }
}

void RaiseIfStopped(lua_State* L, const char* function) {
    auto limit = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    switch (WorkBudget::Stopped()) {
        case WorkBudget::NOT_STOPPED:
            return;
        case WorkBudget::STEP_LIMIT:
            RaiseError(L, "The function \"%s\" ran past its limit of %llu steps.", function,
                       limit(WorkBudget::StepLimit()));
        case WorkBudget::MEMORY_LIMIT:
            RaiseError(L, "The function \"%s\" ran past its limit of %llu bytes of memory.", function,
                       limit(WorkBudget::MemoryLimit()));
        case WorkBudget::INTERRUPTED:
            RaiseError(L, "The function \"%s\" was interrupted.", function);
    }
}

int SetLimitsFunction(lua_State* L) {
    if (!moduleEnvironment)
        RaiseError(L, "The function \"%s\" has no module environment: its module was closed.", "set_limits");
    if (lua_gettop(L) < 1 || !lua_istable(L, -1)) {
        RaiseError(L, "The function \"set_limits\" expects a table such as {steps = N, memory = BYTES}.");
    }
    int table = lua_gettop(L);
    // Every field is checked before any limit changes: a refused call leaves the limits as they were.
    std::uint64_t limits[2] = {moduleEnvironment->stepLimit, moduleEnvironment->memoryLimit};
    lua_pushnil(L);
    while (lua_next(L, table)) {
        int which = -1;
        bool report = false;
        if (lua_type(L, -2) == LUA_TSTRING) {
            const char* key = lua_tostring(L, -2);
            for (int i = 0; i < 2; ++i) {
                if (std::strcmp(key, kLimitNames[i]) == 0)
                    which = i;
            }
            // The report field of a table set_limits returned, handed back to restore the limits.
            report = std::strcmp(key, kHeldName) == 0;
        }
        if (report) {
            lua_pop(L, 1);
            continue;
        }
        if (which < 0)
            RaiseError(L, "The function \"set_limits\" knows only the limits \"steps\" and \"memory\".");
        if (!ReadLimit(L, -1, limits[which])) {
            RaiseError(L,
                       "The function \"set_limits\" expects the limit \"%s\" to be a whole number from 1 to "
                       "2^53, or math.huge or false for none.",
                       kLimitNames[which]);
        }
        lua_pop(L, 1);
    }
    // A script's __index or __pairs is not consulted: the fields are read raw by lua_next.
    moduleEnvironment->stepLimit = limits[0];
    moduleEnvironment->memoryLimit = limits[1];
    lua_createtable(L, 0, 3);
    for (int i = 0; i < 2; ++i) {
        PushLimit(L, limits[i]);
        lua_setfield(L, -2, kLimitNames[i]);
    }
    std::int64_t held = WorkBudget::LiveBytes();
    lua_pushnumber(L, static_cast<double>(held > 0 ? held : 0));
    lua_setfield(L, -2, kHeldName);
    return 1;
}
