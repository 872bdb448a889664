// The Lua headers for every Lua the module builds for (5.1, 5.2, 5.3, 5.4, LuaJIT 2.1), and the few
// 5.2 functions that Lua 5.1 and LuaJIT lack, written on their own API. Behaviour differences stay in the callers.
#pragma once

#include <lua.hpp>

// Lua 5.1 and LuaJIT 2.1 (which reports 5.1) miss some of the 5.2 API the binding is written in.
#if LUA_VERSION_NUM < 502

#include <cstddef>

#ifndef LUA_OK
#define LUA_OK 0
#endif

// 5.1 keeps the globals at a pseudo-index instead of a registry slot.
#ifndef lua_pushglobaltable
#define lua_pushglobaltable(L) lua_pushvalue(L, LUA_GLOBALSINDEX)
#endif

inline int lua_absindex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

inline std::size_t lua_rawlen(lua_State* L, int index) {
    return lua_objlen(L, index);
}

// The value at t[p] for a light userdata key p, without metamethods.
inline void lua_rawgetp(lua_State* L, int index, const void* p) {
    index = lua_absindex(L, index);
    lua_pushlightuserdata(L, const_cast<void*>(p));
    lua_rawget(L, index);
}

// Pops a value into t[p] for a light userdata key p, without metamethods.
inline void lua_rawsetp(lua_State* L, int index, const void* p) {
    index = lua_absindex(L, index);
    lua_pushlightuserdata(L, const_cast<void*>(p));
    lua_insert(L, -2);
    lua_rawset(L, index);
}

// LuaJIT 2.1 has these two already.
#ifndef LUAJIT_VERSION
inline lua_Number lua_tonumberx(lua_State* L, int index, int* isnum) {
    lua_Number n = lua_tonumber(L, index);
    if (isnum)
        *isnum = n != 0 || lua_isnumber(L, index);
    return n;
}

// Sets the functions of a null-terminated list into the table below the nup upvalues, which it pops.
inline void luaL_setfuncs(lua_State* L, const luaL_Reg* functions, int nup) {
    for (; functions->name; ++functions) {
        for (int i = 0; i < nup; ++i) lua_pushvalue(L, -nup);
        lua_pushcclosure(L, functions->func, nup);
        lua_setfield(L, -(nup + 2), functions->name);
    }
    lua_pop(L, nup);
}
#endif

#endif
