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

int SetLimitsFunction(lua_State* L);
