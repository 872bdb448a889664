// Unit tests of to_string and to_latex_string with a Lua state of the test's own, on multivectors
// built in C++: texts at and beyond the limits of their buffers are accepted or refused exactly there.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <string>

#include "geometry/sum_of_blades.h"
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
    h->multivector = new GeometricAlgebra::SumOfBlades;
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

const char* const kPlainRefusal = "error The function \"to_string\" failed to print the given multivector.";
const char* const kLatexRefusal =
    "error The function \"to_latex_string\" failed to print the given multivector in latex format.";

TEST(PrintingFunctions, PlainTextsUpTo1023CharactersPass) {
    LuaState state;
    std::string fits(kPlainTextBufferSize - 1, 'p');
    std::string tooLong(kPlainTextBufferSize, 'p');
    EXPECT_EQ(CallOnVectorNamed(state.L, ToStringFunction, fits), "text " + fits);
    EXPECT_EQ(CallOnVectorNamed(state.L, ToStringFunction, tooLong), kPlainRefusal);
    // tostring reaches the same refusal through the handle's __tostring.
    EXPECT_EQ(CallOnVectorNamed(state.L, CallTostring, fits), "text " + fits);
    EXPECT_EQ(CallOnVectorNamed(state.L, CallTostring, tooLong), kPlainRefusal);
}

TEST(PrintingFunctions, LatexTextsUpTo2047CharactersPass) {
    LuaState state;
    // Longer than the plain limit: only the LaTeX form fits.
    std::string between(kPlainTextBufferSize + 100, 'q');
    EXPECT_EQ(CallOnVectorNamed(state.L, ToLatexStringFunction, between), "text " + between);
    EXPECT_EQ(CallOnVectorNamed(state.L, ToStringFunction, between), kPlainRefusal);
    std::string fits(kLatexTextBufferSize - 1, 'q');
    std::string tooLong(kLatexTextBufferSize, 'q');
    EXPECT_EQ(CallOnVectorNamed(state.L, ToLatexStringFunction, fits), "text " + fits);
    EXPECT_EQ(CallOnVectorNamed(state.L, ToLatexStringFunction, tooLong), kLatexRefusal);
}

TEST(PrintingFunctions, CollectedHandleIsNotGrabbed) {
    LuaState state;
    lua_State* L = state.L;
    lua_pushcfunction(L, ToStringFunction);
    PushNewHandle(L);  // a handle without multivector, as after its __gc
    ASSERT_NE(lua_pcall(L, 1, 1, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "The function \"to_string\" failed to grab its argument.");
}

TEST(PrintingFunctions, CallerSizedBuffer) {
    TestSupport::TestMetric metric = TestSupport::TestMetric::Orthonormal(2);
    GeometricAlgebra::SumOfBlades m;
    TestSupport::AddBlade(m, metric, -3.0, "e1 e2");
    TestSupport::AddBlade(m, metric, 1.0, "");
    const std::string plain = "1.00 + -3.00*e1^e2";
    for (int size = 1; size <= static_cast<int>(plain.size()) + 1; ++size) {
        SCOPED_TRACE(size);
        std::unique_ptr<char[]> buffer(new char[size]);
        bool printed = PrintMultivectorText(m, ScalarAlgebra::PRINT_PLAIN, buffer.get(), size);
        EXPECT_EQ(printed, size == static_cast<int>(plain.size()) + 1);
        if (printed) {
            EXPECT_EQ(std::string(buffer.get()), plain);
        }
    }
    char latex[64];
    ASSERT_TRUE(PrintMultivectorText(m, ScalarAlgebra::PRINT_LATEX, latex, sizeof latex));
    EXPECT_STREQ(latex, "1 + -3e1\\wedge e2");
}

}  // namespace
