// Unit tests of the module in two Lua states of one process: each opening makes its own environment,
// the newest is the one every call uses, and each state's close frees exactly what it made, in
// either order. The sanitizer build checks the frees.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "module/module_entry.h"
#include "module/module_environment.h"

namespace {

class State {
  public:
    State() : L(luaL_newstate()) {
        luaL_openlibs(L);
        luaL_requiref(L, "mivex", luaopen_mivex, 1);  // also the global m below
        lua_setglobal(L, "m");
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { Close(); }
    void Close() {
        if (L)
            lua_close(L);
        L = nullptr;
    }

    // The string the chunk returns, or "error: " and the message without its position.
    std::string Run(const std::string& chunk) {
        std::string outcome;
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
            std::string message = lua_tostring(L, -1);
            size_t cut = message.find(": ");
            outcome = "error: " + (cut == std::string::npos ? message : message.substr(cut + 2));
        } else {
            outcome = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)";
        }
        lua_settop(L, 0);
        return outcome;
    }

    lua_State* L;
};

const char* const kClosed =
    "error: The function \"from_string\" has no module environment: its module was closed.";

TEST(ModuleInTwoStates, TheNewestOpeningServesBothStates) {
    State first;
    State second;
    EXPECT_EQ(first.Run("m.def_basis{'a'} m.def_sig(function() return 3 end) return 'ok'"), "ok");
    // The basis was defined in the newest environment, which the second state opened.
    EXPECT_EQ(second.Run("return tostring(m('a*a'))"), "3.00");
    EXPECT_EQ(first.Run("h = m('2*a') return tostring(h*h)"), "12.00");
}

TEST(ModuleInTwoStates, ClosingTheOlderStateLeavesTheNewerWorking) {
    State first;
    EXPECT_EQ(first.Run("h = m('1') return tostring(h)"), "1.00");
    State second;
    MivexEnv* newest = moduleEnvironment;
    first.Close();
    EXPECT_EQ(moduleEnvironment, newest);
    EXPECT_EQ(second.Run("m.def_basis{'x'} return tostring(m('x + 1'))"), "1.00 + x");
}

TEST(ModuleInTwoStates, ClosingTheNewerStateLeavesTheOlderWithoutEnvironment) {
    State first;
    EXPECT_EQ(first.Run("m.def_basis{'x'} h = m('x') return tostring(h)"), "x");
    State second;
    EXPECT_EQ(second.Run("m.def_basis{'y'} k = m('2*y') return tostring(k)"), "2.00*y");
    second.Close();
    EXPECT_EQ(moduleEnvironment, nullptr);
    EXPECT_EQ(first.Run("return m.from_string('x')"), kClosed);
    EXPECT_EQ(first.Run("return tostring(h + h)"), "2.00*x");
    EXPECT_EQ(first.Run("return tostring(h + 'x')"), kClosed);
}

TEST(ModuleInTwoStates, EachStateHasItsOwnHandleMetatable) {
    State first;
    State second;
    EXPECT_EQ(first.Run("m.from_number(1) return type(__mivex_userdata_metatable__)"), "table");
    EXPECT_EQ(second.Run("return type(__mivex_userdata_metatable__)"), "nil");
    EXPECT_EQ(second.Run("__mivex_userdata_metatable__ = 7 return tostring(m.from_number(2) + 1)"), "3.00");
    EXPECT_EQ(first.Run("return tostring(m.from_number(2) * 2)"), "4.00");
}

}  // namespace
