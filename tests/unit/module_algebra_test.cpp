// Unit tests of the user-defined algebra: def_basis, def_sig and def_bar run from Lua in a state of
// the test's own, the tables they leave in the module environment, and the basis vectors that read them.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "module/mivex_basis_vec.h"
#include "module/mivex_env.h"
#include "module/module_entry.h"
#include "module/module_environment.h"

namespace {

// Each test opens its own Lua state, has short Lua chunks fill the basis, signature and bar tables
// of the module environment, and then reads those tables directly from C++. Tables outlive the
// chunk that made them, so the Run calls of one test build on each other and their order matters.
// Run turns success into an empty string and failure into its message, so one string comparison
// covers both. The environment is reached through a global pointer and is usable only while the
// state is open.
class AlgebraTest : public ::testing::Test {
  protected:
    AlgebraTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        // This registers the module in package.loaded, so the require in Run finds it without
        // searching for a file. It also leaves a copy on the stack, which the next line pops.
        luaL_requiref(L, "mivex", luaopen_mivex, 1);
        lua_pop(L, 1);
    }
    ~AlgebraTest() override { lua_close(L); }

    // Runs a chunk with m bound to the module; gives "" or the error without its position.
    std::string Run(const std::string& code) {
        // The binding of m is local to one chunk, so it is added anew to each.
        std::string chunk = "local m = require 'mivex'\n" + code;
        if (luaL_dostring(L, chunk.c_str()) == LUA_OK)
            return "";
        // Copied before the pop, because the characters belong to Lua and may be collected once
        // the value leaves the stack.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        // A position such as [string "..."]:2: ends at the first colon followed by a space, and
        // the text after it is returned. A message without a position that contains such a pair
        // would lose its beginning too.
        std::size_t colon = message.find(": ");
        return colon == std::string::npos ? message : message.substr(colon + 2);
    }

    MivexEnv& env() { return *moduleEnvironment; }
    lua_State* L;
};

TEST_F(AlgebraTest, BasisNamesAndIndexes) {
    EXPECT_EQ(Run("m.def_basis{'e1', 'e2', 'e3'}"), "");
    EXPECT_EQ(env().basisCount, 3);
    // Indexes are counted from 0 here, while the Lua functions given to def_sig and def_bar count
    // from 1.
    EXPECT_EQ(env().FindBasisIndex("e2"), 1);
    const char* name = nullptr;
    ASSERT_TRUE(env().GetBasisName(2, name));
    EXPECT_STREQ(name, "e3");
    EXPECT_FALSE(env().GetBasisName(3, name));
    EXPECT_FALSE(env().GetBasisName(-1, name));

    EXPECT_EQ(Run("m.def_basis{1, 2}"), "");  // numbers are taken as their text
    EXPECT_EQ(env().basisCount, 2);
    EXPECT_EQ(env().FindBasisIndex("2"), 1);
    EXPECT_EQ(env().FindBasisIndex("e1"), -1);  // the old basis is gone

    EXPECT_EQ(Run("m.def_basis{'a', nil, 'c'}"), "");  // a hole ends the list
    // Lua's length operator may give 3 for this table, so a count of 1 needs the names to be read
    // up to the first nil.
    EXPECT_EQ(env().basisCount, 1);
}

TEST_F(AlgebraTest, DefBasisErrorsKeepWhatWasRegistered) {
    struct Case {
        const char* code;
        std::string message;
        // The names registered before the failure: {'e1', {}, 'e3'} stops at the table and leaves
        // 1. Even a call without arguments leaves 0, so the previous basis is dropped in every
        // case.
        int count;
    };
    // The name 50%s%n must come back unchanged in the message, which fails if a name is ever used
    // as a format string. The name of 512 characters is refused for its length, though the message
    // is the one for duplicates.
    const Case cases[] = {
        {"m.def_basis()", "The function \"def_basis\" expects 1 argument.", 0},
        {"m.def_basis('e1')",
         "The function \"def_basis\" expects a table (array of strings) as its one and only argument.", 0},
        {"m.def_basis{'e1', {}, 'e3'}",
         "The function \"def_basis\" encountered a non-string value in the given array.", 1},
        {"m.def_basis{'e1', 'e2', 'e1'}",
         "The function \"def_basis\" failed to register the basis vector \"e1\".  It may be a duplicate.\n",
         2},
        {"m.def_basis{'50%s%n', '50%s%n'}",
         "The function \"def_basis\" failed to register the basis vector \"50%s%n\".  It may be a "
         "duplicate.\n",
         1},
        {"m.def_basis{string.rep('x', 512)}",
         ("The function \"def_basis\" failed to register the basis vector \"" + std::string(512, 'x') +
          "\".  It may be a duplicate.\n"),
         0},
    };
    for (const auto& c : cases) {
        // Four names are more than any case leaves behind, so a surviving old basis would show in
        // the count.
        EXPECT_EQ(Run("m.def_basis{'old1', 'old2', 'old3', 'old4'}"), "");
        EXPECT_EQ(Run(c.code), c.message) << c.code;
        EXPECT_EQ(env().basisCount, c.count) << c.code;
    }
    EXPECT_EQ(Run("m.def_basis{string.rep('y', 511)}"), "");  // the longest name a map key holds
    EXPECT_EQ(env().basisCount, 1);
}

TEST_F(AlgebraTest, SignatureIsExactlyTheFunctionsValues) {
    EXPECT_EQ(Run("m.def_basis{'a', 'b'}\n"
                  "m.def_sig(function(i, j) return 10 * i + j end)"),
              "");
    // With a as 1 and b as 2, the pair (a, b) gives 10 * 1 + 2 = 12 and (b, a) gives 10 * 2 + 1 =
    // 21.
    EXPECT_EQ(env().InnerProductOf("a", "a"), 11.0);
    EXPECT_EQ(env().InnerProductOf("a", "b"), 12.0);
    EXPECT_EQ(env().InnerProductOf("b", "a"), 21.0);  // no symmetry is imposed
    EXPECT_EQ(env().InnerProductOf("a", "zz"), 0.0);
    EXPECT_EQ(Run("m.def_sig(function(i, j) return '2.5' end)"), "");  // Lua converts the string
    EXPECT_EQ(env().InnerProductOf("b", "b"), 2.5);
}

TEST_F(AlgebraTest, SignatureErrorsLeaveAPartialTable) {
    EXPECT_EQ(Run("m.def_basis{'a', 'b'}"), "");
    EXPECT_EQ(Run("m.def_sig()"), "The function \"def_sig\" expects 1 argument.");
    EXPECT_EQ(Run("m.def_sig(3)"),
              "The function \"def_sig\" expects a function as its one and only argument.");
    EXPECT_EQ(Run("m.def_sig(function(i, j) if i == 2 then error('boom') end return 1 end)"),
              "The function \"def_sig\" encountered an error while trying to evaluate the given function at "
              "(2,1).");
    // The pairs are visited row by row: (1,1) and (1,2) were stored before the error at (2,1),
    // whose entry stays 0.
    EXPECT_EQ(env().InnerProductOf("a", "b"), 1.0);
    EXPECT_EQ(env().InnerProductOf("b", "a"), 0.0);
    EXPECT_EQ(Run("m.def_sig(function(i, j) return nil end)"),
              "The function \"def_sig\" expects the given function to always return a number.");
    EXPECT_EQ(Run("m.def_sig(function(i, j) return {} end)"),
              "The function \"def_sig\" expects the given function to always return a number.");
    // The function failed on the first pair, so nothing was stored, and the partial table from
    // before is gone as well.
    EXPECT_EQ(env().signature, nullptr);
}

TEST_F(AlgebraTest, SignatureFunctionThatRedefinesTheBasis) {
    // The script's function shrinks the basis under the loop: the store refuses, nothing is overrun.
    EXPECT_EQ(Run("m.def_basis{'a', 'b', 'c'}\n"
                  "m.def_sig(function(i, j) m.def_basis{'x'} return 1 end)"),
              "The function \"def_sig\" failed to set the basis vector IP table entry at (1,2) to 1.000000.");
    // At (1,1) the basis shrinks to one name and the entry still fits. At (1,2) the column lies
    // beyond that basis, so the store fails and the script's basis remains.
    EXPECT_EQ(env().basisCount, 1);
}

TEST_F(AlgebraTest, BarMapAndItsErrors) {
    EXPECT_EQ(Run("m.def_basis{'e1', 'e1b', 'no'}"), "");
    struct Case {
        const char* function;
        const char* message;
    };
    // Every case fails at index 1. Numbers too large for an integer are limited before conversion,
    // so 1e300 is reported as 9200000000000000000, and NaN counts as 0; both then fail the range
    // check.
    const Case cases[] = {
        {"function(i) return 0, 1 end",
         "The function \"def_bar\" expects an index in the range [1,3], but got 0."},
        {"function(i) return 4, 1 end",
         "The function \"def_bar\" expects an index in the range [1,3], but got 4."},
        {"function(i) return 1, 2 end", "The function \"def_bar\" expects a sign of -1 or +1, but got 2."},
        {"function(i) return 1, 0 end", "The function \"def_bar\" expects a sign of -1 or +1, but got 0."},
        {"function(i) return 1 end",
         "The function \"def_bar\" expects the given function to return two numbers.  The first is an index, "
         "the "
         "second, a sign."},
        {"function(i) return 1, 'x' end",
         "The function \"def_bar\" expects the given function to return two numbers.  The first is an index, "
         "the "
         "second, a sign."},
        {"function(i) error('no') end",
         "The function \"def_bar\" encountered an error while trying to evaluate the given function at index "
         "1."},
        {"function(i) return 1e300, 1 end",
         "The function \"def_bar\" expects an index in the range [1,3], but got 9200000000000000000."},
        {"function(i) return 0/0, 1 end",
         "The function \"def_bar\" expects an index in the range [1,3], but got 0."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(std::string("m.def_bar(") + c.function + ")"), c.message) << c.function;
        EXPECT_EQ(env().BarEntryOf("e1"), nullptr);
    }
    EXPECT_EQ(Run("m.def_bar()"), "The function \"def_bar\" expects 1 argument.");
    EXPECT_EQ(Run("m.def_bar({})"),
              "The function \"def_bar\" expects a function as its one and only argument.");

    // 3 - i swaps the first two vectors, and the third maps to itself with sign -1.
    EXPECT_EQ(Run("m.def_bar(function(i) if i == 3 then return 3, -1 end return 3 - i, 1 end)"), "");
    const MivexEnv::BarEntry* e = env().BarEntryOf("e1");
    ASSERT_NE(e, nullptr);
    // Lua returned 2 for e1, which is stored counted from 0, so 1 means e1b.
    EXPECT_EQ(e->target, 1);
    EXPECT_EQ(e->sign, 1);
    EXPECT_EQ(env().BarEntryOf("no")->sign, -1);
    // A partial map: the error at index 2 leaves index 1 set and the rest unset.
    EXPECT_EQ(Run("m.def_bar(function(i) if i == 2 then return 9, 1 end return 1, 1 end)"),
              "The function \"def_bar\" expects an index in the range [1,3], but got 9.");
    EXPECT_NE(env().BarEntryOf("e1"), nullptr);
    // The complete map above had an entry for e1b, so a new def_bar starts from an empty map and
    // does not merge.
    EXPECT_EQ(env().BarEntryOf("e1b"), nullptr);
}

TEST_F(AlgebraTest, BasisVectorsReadTheCurrentTables) {
    EXPECT_EQ(Run("m.def_basis{'no', 'ni', 'e1'}\n"
                  "m.def_sig(function(i, j) if i + j == 3 then return -1 end if i == 3 and j == 3 then "
                  "return 1 end "
                  "return 0 end)\n"
                  "m.def_bar(function(i) return i, (i == 3) and 1 or -1 end)"),
              "");
    // The signature gives -1 where i + j is 3, which is (1,2) and (2,1), and 1 at (3,3). So no
    // with itself, at (1,1), gives 0.
    MivexBasisVec no("no"), ni("ni"), e1("e1"), stranger("zz");
    EXPECT_EQ(no.InnerProduct(ni), -1.0);
    EXPECT_EQ(ni.InnerProduct(no), -1.0);
    EXPECT_EQ(no.InnerProduct(no), 0.0);
    EXPECT_EQ(e1.InnerProduct(e1), 1.0);
    EXPECT_EQ(e1.InnerProduct(stranger), 0.0);
    ScalarAlgebra::RationalExpression factor;
    // The sign comes back through factor and the vector as a new object that the caller must
    // delete. Index 1 maps to itself with -1, hence the same name and a factor of -1.
    GeometricAlgebra::Vector* bar = no.Bar(factor);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->Name(), "no");
    EXPECT_TRUE(factor.EqualsNumber(-1.0));
    delete bar;
    EXPECT_EQ(stranger.Bar(factor), nullptr);

    // A redefinition changes the answers of existing vectors; an undefined name answers 0 and no bar.
    EXPECT_EQ(Run("m.def_basis{'e1'}"), "");
    EXPECT_EQ(no.InnerProduct(ni), 0.0);
    EXPECT_EQ(e1.InnerProduct(e1), 0.0);  // the signature went with the old basis
    EXPECT_EQ(no.Bar(factor), nullptr);
}

TEST(BasisVecNames, LatexNamesAndSharedRecords) {
    struct Case {
        const char* name;
        const char* latex;
    };
    // A final b is taken off first and becomes the bar, then no and ni have fixed symbols, and
    // otherwise the first character is the letter and the rest its subscript. So e1b becomes e1
    // with a bar, then e with subscript 1. The fixed symbols need the whole name: nix is split as
    // usual.
    const Case cases[] = {
        {"e1", "e_{1}"},
        {"e12", "e_{12}"},
        {"e1b", "\\overbar{e}_{1}"},
        {"no", "o"},
        {"nob", "\\overbar{o}"},
        {"ni", "\\infty"},
        {"nib", "\\overbar{\\infty}"},
        {"x", "x_{}"},
        {"rb", "\\overbar{r}_{}"},
        {"b", "\\overbar{}_{}"},
        {"", "_{}"},
        {"nix", "n_{ix}"},
    };
    for (const auto& c : cases) EXPECT_STREQ(MivexBasisVec(c.name).LatexName(), c.latex) << c.name;

    // Other vectors may hold records already, so the counts below are relative to this one.
    int before = MivexBasisVec::NameRecordCount();
    {
        MivexBasisVec a("shared");
        auto* b = static_cast<MivexBasisVec*>(a.Clone());
        MivexBasisVec c("shared");
        EXPECT_EQ(MivexBasisVec::NameRecordCount(), before + 1);
        // This compares pointers, not text, so equal names in separate storage would fail.
        EXPECT_EQ(a.Name(), c.Name());  // one record, one name
        delete b;
    }
    // The record goes with its last user; a clone left undeleted would keep it alive here.
    EXPECT_EQ(MivexBasisVec::NameRecordCount(), before);

    // Over-long names: the LaTeX record is cut to its field; the name itself is kept whole.
    std::string longName(600, 'q');
    MivexBasisVec longVector(longName.c_str());
    EXPECT_EQ(std::string(longVector.Name()), longName);
    // Uncut, the text would be q, the subscript marks and 599 more letters, 603 characters in all.
    EXPECT_EQ(std::string(longVector.LatexName()).size(), 127u);
    auto* clone = static_cast<MivexBasisVec*>(longVector.Clone());
    EXPECT_EQ(clone->Name(), longVector.Name());
    delete clone;
}

TEST(ModuleEnvironment, ClosingTheModuleLeavesNoEnvironment) {
    // The fixture is not used because the pointer must be checked after the module is collected
    // but before the state closes.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_requiref(L, "mivex", luaopen_mivex, 1);
    lua_pop(L, 1);
    ASSERT_NE(moduleEnvironment, nullptr);
    // The script keeps only the function def_basis and drops both references to the module, so
    // collection can finalize it. The kept function must then raise an error instead of using the
    // freed environment. The final true makes find search for plain text.
    EXPECT_EQ(
        luaL_dostring(L,
                      "local d = require('mivex').def_basis; package.loaded.mivex = nil; mivex = nil; "
                      "collectgarbage(); collectgarbage(); local ok, e = pcall(d, {'e1'}); assert(not ok); "
                      "assert(e:find('its module was closed', 1, true), e)"),
        LUA_OK)
        << lua_tostring(L, -1);
    EXPECT_EQ(moduleEnvironment, nullptr);
    lua_close(L);
}

}  // namespace
