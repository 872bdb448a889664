// Unit tests of the lookup of Lua variables for indexing by name: innermost local, upvalue, global,
// with exactly one value left on the stack whatever the outcome.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstdlib>
#include <cstring>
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


// A Lua allocator that follows every block with guard bytes and checks them whenever the block is
// resized or freed: a write past the end of the Lua stack shows as a damaged guard.
struct GuardedAllocator {
    static constexpr std::size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xA5;
    int damaged = 0;

    static void* Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
        auto* self = static_cast<GuardedAllocator*>(ud);
        if (block)
            self->Check(block, oldSize);
        if (newSize == 0) {
            std::free(block);
            return nullptr;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(block, newSize + kGuard));
        if (grown)
            std::memset(grown + newSize, kPattern, kGuard);
        return grown;
    }
    void Check(void* block, std::size_t size) {
        const unsigned char* guard = static_cast<unsigned char*>(block) + size;
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (guard[i] != kPattern) {
                ++damaged;
                return;
            }
        }
    }
};

// Frames with many locals or temporaries of one name, looked up from coroutines whose stacks are
// small and at many depths: every value found is pushed into room the lookup has reserved.
TEST(LookupStackRoom, ManyMatchesOfOneNameStayInsideTheStack) {
    GuardedAllocator allocator;
    lua_State* L = lua_newstate(GuardedAllocator::Allocate, &allocator);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    lua_register(L, "probe", Probe);
    const std::string locals = "local x = 'outer'\n" + [] {
        std::string s;
        for (int i = 0; i < 180; ++i) s += "local x = " + std::to_string(i) + "\n";
        return s;
    }() + "return probe('x')";
    const std::string temporaries = "local function count(...) return select('#', ...) end\n"
                                    "return count(" + [] {
        std::string s;
        for (int i = 0; i < 230; ++i) s += "0, ";
        return s;
    }() + "probe('(*temporary)'))";
    struct Case {
        const char* what;
        std::string code;
        const char* expected;
    } cases[] = {
        {"180 locals of one name, the innermost wins", locals, "179/1"},
        {"230 live temporaries", temporaries, "232"},
    };
    for (const Case& c : cases) {
        lua_pushstring(L, c.code.c_str());
        lua_setglobal(L, "code");
        const char* driver =
            "local f = assert(load(code))\n"
            "local function deep(d)\n"
            "  if d == 0 then return f() end\n"
            "  local value, growth = deep(d - 1)\n"
            "  return value, growth\n"
            "end\n"
            "local seen\n"
            "for d = 0, 100 do\n"
            "  local co = coroutine.create(function() return deep(d) end)\n"
            "  local ok, value, growth = coroutine.resume(co)\n"
            "  assert(ok, value)\n"
            "  local text = growth and (tostring(value) .. '/' .. growth) or tostring(value)\n"
            "  assert(seen == nil or seen == text, 'depth ' .. d .. ': ' .. text)\n"
            "  seen = text\n"
            "  collectgarbage()\n"
            "end\n"
            "return seen";
        EXPECT_EQ(luaL_dostring(L, driver), LUA_OK) << c.what;
        EXPECT_STREQ(lua_tostring(L, -1), c.expected) << c.what;
        lua_settop(L, 0);
        EXPECT_EQ(allocator.damaged, 0) << c.what;
    }
    lua_close(L);
    EXPECT_EQ(allocator.damaged, 0);
}

}  // namespace
