// Unit tests of the lookup of Lua variables for indexing by name: innermost local, upvalue, global,
// with exactly one value left on the stack whatever the outcome.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "module/dispatcher.h"

namespace {

// probe(name) looks the name up for its caller and returns what it found and the stack growth.
int Probe(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    int before = lua_gettop(L);
    PushLuaVariable(L, name);
    lua_pushinteger(L, lua_gettop(L) - before);
    return 2;
}

class LookupTest : public ::testing::Test {
  protected:
    LookupTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua_register(L, "probe", Probe);
    }
    ~LookupTest() override { lua_close(L); }

    // Runs code that returns (value, growth); gives "value/growth".
    std::string Run(const char* code) {
        if (luaL_dostring(L, code) != LUA_OK) {
            std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + error;
        }
        std::string out = luaL_tolstring(L, 1, nullptr);
        lua_pop(L, 1);
        out += "/" + std::to_string(lua_tointeger(L, 2));
        lua_settop(L, 0);
        return out;
    }
    lua_State* L;
};

TEST_F(LookupTest, InnermostLocalShadowsTheOthers) {
    EXPECT_EQ(Run("local v = 'outer'; do local v = 'inner'; return probe('v') end"), "inner/1");
    EXPECT_EQ(Run("local v = 'outer'; do local v = 'inner' end; return probe('v')"), "outer/1");
    EXPECT_EQ(Run("local a, v, b, v, c = 1, 'first', 2, 'second', 3; return probe('v')"), "second/1");
}

TEST_F(LookupTest, UpvalueThenGlobalThenNil) {
    EXPECT_EQ(Run("g = 'global'; local u = 'upvalue'; local function f() local _ = u; return probe('u') end; "
                  "return f()"),
              "upvalue/1");
    EXPECT_EQ(Run("u = 'global'; local u = 'upvalue'; local function f() return probe('u') end; return f()"),
              "global/1");  // f does not use u, so u is no upvalue of f
    EXPECT_EQ(Run("g = 'global'; local function f() local g = 'local'; return probe('g') end; return f()"),
              "local/1");
    EXPECT_EQ(Run("return probe('nothing_at_all')"), "nil/1");
}

TEST_F(LookupTest, NoCallingLevel) {
    // Called directly from C there is no Lua function above the probe: the global is used.
    lua_pushstring(L, "from C");
    lua_setglobal(L, "w");
    lua_pushcfunction(L, Probe);
    lua_pushstring(L, "w");
    ASSERT_EQ(lua_pcall(L, 1, 2, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -2), "from C");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
}

}  // namespace
