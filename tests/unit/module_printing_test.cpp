// Unit tests of to_string and to_latex_string with a Lua state of the test's own, on multivectors
// built in C++: texts of every length print whole.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "containers/growing_text.h"
#include "geometry/sum_of_blades.h"
#include "module/live_multivectors.h"
#include "module/module_entry.h"
#include "module/printing_functions.h"
#include "support/test_vectors.h"

namespace {

struct LuaState {
    LuaState() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

// Calls the function on a handle holding one blade whose single vector has the given name, so that
// the text is exactly the name; gives "text " or "error " followed by the result.
std::string CallOnVectorNamed(lua_State* L, lua_CFunction function, const std::string& name) {
    static const TestSupport::TestMetric metric = TestSupport::TestMetric::Orthonormal(1);
    lua_pushcfunction(L, function);
    MultivectorHandle* h = PushNewHandle(L);
    h->multivector = NewHandleMultivector();
    TestSupport::AddBlade(*h->multivector, metric, 1.0, name);
    std::string out = lua_pcall(L, 1, 1, 0) == LUA_OK ? "text " : "error ";
    out += lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
}

int CallTostring(lua_State* L) {
    lua_getglobal(L, "tostring");
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// Texts of every length print whole: the former limits were 1023 characters of plain text and 2047
// of LaTeX, and the printers' work buffers 16384 bytes.
TEST(PrintingFunctions, TextsOfAnyLengthPrintWhole) {
    LuaState state;
    for (std::size_t length : {std::size_t{1}, std::size_t{1023}, std::size_t{1024}, std::size_t{2047},
                               std::size_t{2048}, std::size_t{16384}, std::size_t{100000}}) {
        SCOPED_TRACE(length);
        std::string name(length, 'p');
        EXPECT_TRUE(CallOnVectorNamed(state.L, ToStringFunction, name) == "text " + name);
        EXPECT_TRUE(CallOnVectorNamed(state.L, ToLatexStringFunction, name) == "text " + name);
        // tostring reaches the same printing through the handle's __tostring.
        EXPECT_TRUE(CallOnVectorNamed(state.L, CallTostring, name) == "text " + name);
        EXPECT_EQ(lua_gettop(state.L), 0);
    }
}

TEST(PrintingFunctions, CollectedHandleIsNotGrabbed) {
    LuaState state;
    lua_State* L = state.L;
    lua_pushcfunction(L, ToStringFunction);
    PushNewHandle(L);  // a handle without multivector, as after its __gc
    ASSERT_NE(lua_pcall(L, 1, 1, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "The function \"to_string\" failed to grab its argument.");
}

TEST(PrintingFunctions, PrintedTextIsAppended) {
    TestSupport::TestMetric metric = TestSupport::TestMetric::Orthonormal(2);
    GeometricAlgebra::SumOfBlades m;
    TestSupport::AddBlade(m, metric, -3.0, "e1 e2");
    TestSupport::AddBlade(m, metric, 1.0, "");
    Utilities::GrowingText text;
    ASSERT_TRUE(text.Append("plain: "));
    ASSERT_TRUE(PrintMultivectorText(m, ScalarAlgebra::PRINT_PLAIN, text));
    EXPECT_STREQ(text.c_str(), "plain: 1.00 + -3.00*e1^e2");
    ASSERT_TRUE(text.Append(", latex: "));
    ASSERT_TRUE(PrintMultivectorText(m, ScalarAlgebra::PRINT_LATEX, text));
    EXPECT_STREQ(text.c_str(), "plain: 1.00 + -3.00*e1^e2, latex: 1 + -3e1\\wedge e2");
    EXPECT_FALSE(PrintMultivectorText(m, static_cast<ScalarAlgebra::PrintMode>(7), text));
    EXPECT_STREQ(text.c_str(), "plain: 1.00 + -3.00*e1^e2, latex: 1 + -3e1\\wedge e2");
}

}  // namespace
