// Unit tests of the Lua boundary with a Lua state of the test's own: the one raise routine keeps
// user text as data and cuts long messages; handles are recognised only by their full tag.
#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <string>

#include "geometry/sum_of_blades.h"
#include "module/live_multivectors.h"
#include "module/module_entry.h"
#include "support/test_vectors.h"

namespace {

struct LuaState {
    LuaState() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

// Raises the message given as the first argument through RaiseError with the format "%s".
int RaiseText(lua_State* L) {
    RaiseError(L, "The function \"test\" got \"%s\".", lua_tostring(L, 1));
}

std::string RaiseAndCatch(lua_State* L, const std::string& text) {
    lua_pushcfunction(L, RaiseText);
    lua_pushlstring(L, text.data(), text.size());
    EXPECT_NE(lua_pcall(L, 1, 1, 0), LUA_OK);
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
}

TEST(RaiseError, UserTextIsData) {
    LuaState state;
    const char* texts[] = {"100%", "%s%n%d", "%%", ""};
    for (const char* text : texts) {
        EXPECT_EQ(RaiseAndCatch(state.L, text), std::string("The function \"test\" got \"") + text + "\".");
    }
}

TEST(RaiseError, LongMessagesAreCutToTheBuffer) {
    LuaState state;
    std::string message = RaiseAndCatch(state.L, std::string(5000, 'x'));
    EXPECT_EQ(message.size(), static_cast<size_t>(kErrorBufferSize - 1));
    EXPECT_EQ(message.substr(0, 25), "The function \"test\" got \"");
}

TEST(GrabHandle, OnlyFullyTaggedBlocksAreHandles) {
    LuaState state;
    lua_State* L = state.L;
    // A foreign block that starts like a tag but is too short to hold the pointer.
    auto* shortBlock = static_cast<char*>(lua_newuserdata(L, 5));
    std::memcpy(shortBlock, "miVex", 5);
    EXPECT_EQ(GrabHandle(L, -1), nullptr);
    // A foreign block of the right size with other bytes.
    auto* foreign = static_cast<char*>(lua_newuserdata(L, sizeof(MultivectorHandle)));
    std::memset(foreign, 0, sizeof(MultivectorHandle));
    std::memcpy(foreign, "miVe", 4);
    EXPECT_EQ(GrabHandle(L, -1), nullptr);
    lua_pushlightuserdata(L, foreign);
    EXPECT_EQ(GrabHandle(L, -1), nullptr);
    lua_newtable(L);
    EXPECT_EQ(GrabHandle(L, -1), nullptr);
    lua_settop(L, 0);

    // Numbers convert only when the caller asks; the temporary stays on the stack.
    lua_pushnumber(L, 4);
    EXPECT_EQ(GrabHandle(L, 1), nullptr);
    bool pushed = true;
    lua_pushboolean(L, 1);
    EXPECT_EQ(GrabHandle(L, 2, &pushed), nullptr);
    EXPECT_FALSE(pushed);
    MultivectorHandle* h = GrabHandle(L, 1, &pushed);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(pushed);
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(GrabHandle(L, 3), h);
}

// Calls to_number on a handle holding the multivector that fill() builds; gives the number or the error.
template <typename Fill>
std::string ToNumberOf(lua_State* L, Fill fill) {
    lua_pushcfunction(L, ToNumberFunction);
    MultivectorHandle* h = PushNewHandle(L);
    h->multivector = NewHandleMultivector();
    fill(*h->multivector);
    std::string out = lua_pcall(L, 1, 1, 0) == LUA_OK ? "number " : "error ";
    out += lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
}

TEST(ToNumber, OnlyPlainScalarsConvert) {
    LuaState state;
    TestSupport::TestMetric metric = TestSupport::TestMetric::Orthonormal(2);
    using GeometricAlgebra::SumOfBlades;
    EXPECT_EQ(ToNumberOf(state.L, [](SumOfBlades&) {}), "number 0");
    EXPECT_EQ(ToNumberOf(state.L, [](SumOfBlades& m) { m.AssignNumber(0.0); }), "number 0");
    EXPECT_EQ(ToNumberOf(state.L, [](SumOfBlades& m) { m.AssignNumber(-1.5); }), "number -1.5");
    // A symbolic scalar has no numeric value: an error, not a silent 0.
    EXPECT_EQ(
        ToNumberOf(state.L, [](SumOfBlades& m) { m.AssignVariable("a"); }),
        "error The function \"to_number\" encountered an internal error while trying to convert a scalar "
        "to a Lua number.");
    // A zero vector blade is dropped before the grade check; a live one is refused.
    EXPECT_EQ(ToNumberOf(state.L,
                         [&](SumOfBlades& m) {
                             TestSupport::AddBlade(m, metric, 2.0, "");
                             TestSupport::AddBlade(m, metric, 1.0, "e1");
                             auto* vectorBlade = static_cast<GeometricAlgebra::Blade*>(m.blades.tail);
                             vectorBlade->coefficient.AssignNumber(0.0);
                         }),
              "number 2");
    EXPECT_EQ(ToNumberOf(state.L,
                         [&](SumOfBlades& m) {
                             TestSupport::AddBlade(m, metric, 2.0, "");
                             TestSupport::AddBlade(m, metric, 1.0, "e1");
                         }),
              "error The function \"to_number\" requires its multi-vector argument to be homogeneous of "
              "grade zero.");
}

}  // namespace
