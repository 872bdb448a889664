// The one routine behind every multivector operation that Lua performs on handles, with its sixteen
// operation codes, and the handle metamethods that are not plain operations.
#pragma once

#include "module/lua_compat.h"

// The codes of the operations, in the order of their message names.
enum OperationCode {
    OP_COPY = 0,
    OP_NEGATE,
    OP_INVERT_LEFT,
    OP_INVERT_RIGHT,
    OP_REVERSE,
    OP_MAGNITUDE,
    OP_BAR,
    OP_SUM,
    OP_DIFFERENCE,
    OP_GEOMETRIC_PRODUCT,
    OP_INNER_PRODUCT,
    OP_OUTER_PRODUCT,
    OP_PRODUCT_WITH_INVERSE,
    OP_COEFFICIENT,
    OP_GET_GRADE_PART,
    OP_SET_GRADE_PART,
    OPERATION_COUNT
};

// Takes the top one, two or three stack values as arguments (numbers and strings become temporary
// handles), computes, and leaves only the result handle in their place. Raises on every failure.
int Dispatch(lua_State* L, int code);

template <int code>
int DispatchEntry(lua_State* L) {
    return Dispatch(L, code);
}

int IndexHandle(lua_State* L);
int NewIndexHandle(lua_State* L);
// __len: the magnitude of its one operand.
int LengthOfHandle(lua_State* L);
int EqualHandles(lua_State* L);
// Pushes the value a name has for the Lua function that performed the indexing: its innermost local,
// else its upvalue, else the global. Exactly one value is pushed.
int PushLuaVariable(lua_State* L, const char* name);
