// The Lua face of the toolbox: the module functions that follow the first 27 (involute ... algebra),
// the methods of handles, def_sig's matrix form and the digits argument of the printing functions.
#pragma once

#include "module/lua_compat.h"

// Adds the toolbox functions to the module table on top of the stack, in their fixed order.
void RegisterToolboxFunctions(lua_State* L);
// The number of functions RegisterToolboxFunctions adds.
int ToolboxFunctionCount();
// For a handle indexed by a name that is a function taking a multivector first (reverse, dual,
// grade, to_string, ...): pushes that function and answers true; otherwise pushes nothing.
bool PushHandleMethod(lua_State* L, const char* key);
// def_sig with a matrix (an array of rows of numbers) on top of the stack.
int DefSigFromMatrix(lua_State* L);
// Reads an optional number of decimals at the top of the stack for the printing function `name`:
// -1 when the top is not a number (the stack is left alone), else the digits (popped); raises when out
// of range.
int TakeDigitsArgument(lua_State* L, const char* name);
