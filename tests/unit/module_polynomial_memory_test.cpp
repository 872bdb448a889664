// Unit tests of running out of memory inside FLINT and GMP: the N-th block they ask for fails, for
// every N over a cancellation to lowest terms and over an exact symbolic inverse, through the module.
#include <gtest/gtest.h>

#include <cstdint>
#include <lua.hpp>
#include <string>

#include "containers/work_budget.h"
#include "scalar/common_factors.h"
#include "scalar/polynomial_memory.h"
#include "support/module_script.h"

using MivexTest::EndsWith;
using MivexTest::RunScript;
using MivexTest::ScriptRun;
using ScalarAlgebra::PolynomialMemory;
using Utilities::WorkBudget;

namespace {

const char* const kPreamble = R"(
m = require "mivex"
m.def_basis{"e1", "e2", "e3"}
m.def_sig(function(i, j) return i == j and 1 or 0 end)
)";

struct Piece {
    const char* what;
    const char* script;
};

const Piece kPieces[] = {
    {"lowest terms",
     R"(return tostring(m("($a*$a - $b*$b)/($a - $b)*e1 + ($a*$x + $b*$x)/($c*$x + $d*$x)*e2")))"},
    {"symbolic inverse", R"(local x = m("$a + $b*e1^e2")
       local y = m.inverse(x)
       return tostring(y) .. " | " .. tostring(x * y))"},
};

// What the counted bytes are with the state's garbage collected and FLINT's caches released.
std::int64_t SettledBytes(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    ScalarAlgebra::ReleasePolynomialCaches();
    return WorkBudget::LiveBytes();
}

// For every piece and every N until the piece runs through: the run fails with "not enough memory",
// every block FLINT and GMP made is freed (the counted bytes are back where they were, and the
// sanitizer build's leak check sees the rest), and the same state then computes the piece again.
TEST(PolynomialOutOfMemory, EveryFailingBlockIsALuaErrorAndLeaksNothing) {
    lua_State* L = MivexTest::NewModuleState();
    ScriptRun preamble = RunScript(L, kPreamble);
    ASSERT_TRUE(preamble.ok) << preamble.message;
    for (const Piece& piece : kPieces) {
        PolynomialMemory::FailBlockAt(0);
        ScriptRun clean = RunScript(L, piece.script);
        ASSERT_TRUE(clean.ok) << clean.message;
        std::printf("%s: %ld blocks\n", piece.what, PolynomialMemory::BlocksAsked());
        fflush(stdout);
        long failures = 0;
        for (long n = 1;; ++n) {
            const std::int64_t before = SettledBytes(L);
            PolynomialMemory::FailBlockAt(n);
            bool ok = false, right = false;
            {
                ScriptRun run = RunScript(L, piece.script);
                ok = run.ok;
                right = run.ok ? run.message == clean.message : EndsWith(run.message, "not enough memory");
                EXPECT_TRUE(right) << piece.what << ", block " << n << ": " << run.message;
            }
            const long asked = PolynomialMemory::BlocksAsked();
            PolynomialMemory::FailBlockAt(0);
            if (asked < n) {
                EXPECT_TRUE(ok) << piece.what << ": no block failed, yet the run failed";
                break;
            }
            ++failures;
            EXPECT_FALSE(ok) << piece.what << ": block " << n << " failed, yet the run succeeded";
            EXPECT_EQ(PolynomialMemory::BlocksHeld(), 0) << piece.what << ", block " << n;
            // Measured before any message of a failed check is kept.
            const std::int64_t stayed = SettledBytes(L) - before;
            EXPECT_EQ(stayed, 0) << piece.what << ", block " << n;
            ScriptRun after = RunScript(L, piece.script);
            EXPECT_TRUE(after.ok) << after.message;
            EXPECT_EQ(after.message, clean.message) << piece.what << ", after block " << n;
            if (HasFailure())
                break;
        }
        std::printf("%s: %ld failing blocks tried\n", piece.what, failures);
        EXPECT_GT(failures, 10) << piece.what;  // FLINT and GMP do real work in each piece
        if (HasFailure())
            break;
    }
    lua_close(L);
}

}  // namespace
