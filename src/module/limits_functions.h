// The per-call limits of the module: set_limits, the opening of a limited call and the raise of a call
// that ran past its limits. What a step is and how bytes are counted is the work budget's business.
#pragma once

#include <lua.hpp>

// Starts a call of a module function under the limits in force (none without a module environment).
void BeginLimitedCall();
// Ends a limited call: until the next one begins, nothing is counted against a limit. (Every raise of
// the module ends the call too.)
void EndLimitedCall();
// Raises the limit's message, naming the function, when the current call ran past a limit or was
// stopped; returns otherwise.
void RaiseIfStopped(lua_State* L, const char* function);
// True when the current call ran past a limit or was stopped.
bool CallStopped();
// Charges one step of work to the current call, or raises the limit's message, naming the function,
// when the call runs past a limit with it.
void ChargeStep(lua_State* L, const char* function);
// Runs lua_pcall(L, arguments, results, 0) for a script's function that a call of a module function
// calls: the script's own calls of module functions have budgets of their own, and the current call
// goes on with its budget afterwards. Answers the status of lua_pcall.
int CallScriptFunction(lua_State* L, int arguments, int results);
// lua_gettable(L, table) whose metamethods run as a script's function (CallScriptFunction): pops a
// key, pushes the value; an error of a metamethod is raised again as it is.
void GetTableEntry(lua_State* L, int table);

int SetLimitsFunction(lua_State* L);
