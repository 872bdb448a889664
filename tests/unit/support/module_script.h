// A Lua state in which require "mivex" opens the module linked into the test program, and running
// chunks in it: for the tests of the binding (module_*_test.cpp, which link it and the Lua library).
// Header only, so that the other tests need no Lua.
#pragma once

#include <lua.hpp>
#include <string>

#include "module/module_entry.h"

namespace MivexTest {

struct ScriptRun {
    bool ok;
    std::string message;  // the chunk's result as text ("" when it is none), or its error message
};

// A fresh state with the standard libraries and the module ready to require.
inline lua_State* NewModuleState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_mivex);
    lua_setfield(L, -2, "mivex");
    lua_pop(L, 2);
    return L;
}

// Runs a chunk, leaving the stack empty. around(true) is called just before the chunk runs and
// around(false) just after, before any string of the test is made (an allocation hook armed there
// counts only the chunk's own allocations).
template <typename Around>
ScriptRun RunScript(lua_State* L, const char* script, Around around) {
    ScriptRun run{false, ""};
    around(true);
    bool ok = luaL_loadstring(L, script) == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK;
    around(false);
    run.ok = ok;
    if (lua_tostring(L, -1))
        run.message = lua_tostring(L, -1);
    else if (!ok)
        run.message = "(no message)";
    lua_settop(L, 0);
    return run;
}

inline ScriptRun RunScript(lua_State* L, const char* script) {
    return RunScript(L, script, [](bool) {});
}

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace MivexTest
