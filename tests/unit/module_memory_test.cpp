// Unit tests of running out of C++ memory inside the module: this program replaces operator new so
// that the N-th allocation after arming throws, for every N over a script that uses every function.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "support/allocation_hook.h"
#include "support/module_script.h"

namespace {

using MivexTest::EndsWith;
using MivexTest::ScriptRun;

// The algebra and a few handles every piece starts from; run before the counting starts.
const char* const kPreamble = R"(
m = require "mivex"
m.def_basis{"e1", "e2", "e3", "no", "ni"}
m.def_sig(function(i, j)
    if i <= 3 then return i == j and 1 or 0 end
    if i ~= j and i >= 4 and j >= 4 then return -1 end
    return 0
end)
m.def_bar(function(i) if i == 4 then return 5, 1 elseif i == 5 then return 4, 1 end return i, -1 end)
kept = m("e1 + 2*e2")
a = m("x = $a*e1 + e2^e3 + 3")
)";

// The pieces run with the N-th allocation failing, for every N; together they touch every module
// function and metamethod, strings with variables, assignments and executed strings included.
const char* const kPieces[] = {
    // Opening the module: its environment is one of the allocations.
    R"(package.loaded.mivex = nil; local m2 = require "mivex"; return tostring(m2.version()))",
    // Defining an algebra.
    R"(m.def_basis{"e1", "e2", "e3", "no", "ni"}
       m.def_sig(function(i, j) return i == j and 1 or (i + j == 9 and -1 or 0) end)
       m.def_bar(function(i) return i, 1 end)
       return m.to_string(m("no*ni + e1")))",
    // Strings: numbers, symbols, assignments, variables, executed strings.
    R"(return tostring(m("y = x*x + 2.5*$b*e1")))",
    R"(m("y = 2*e1")
       local c = m("#\"z = y - x\"") + m("z") + m.from_string(3) + m.from_string("e1")
       return tostring(c))",
    // The products and sums, as functions and as operators, with numbers and strings as arguments.
    R"(local b = m.from_number(2.5)
       local c = (a * b + a - b) ^ m("e3")
       c = c % m("e1") .. m("no")
       return tostring(c))",
    R"(local d = m.gp(a, a) + m.ip(a, "e1") + m.op(a, "e2") + m.sub(a, 2) + m.sum(a, 1) + m.dif("e1", a)
       return tostring(d) .. " | " .. tostring(m.add(m.version(), "e2")))",
    // Inverses and quotients.
    R"(return tostring(m.gp_inv(m("e1 + e2"), m("e1 - e2")) / m("2*e3")))",
    R"(return tostring(m.inverse(m("2*e1 + e2^e3"))))",
    R"(return tostring(m.left_inverse(m("e1")) + m.right_inverse(m("e2"))))",
    // Unary operations, grades, coefficients, magnitudes, equality, indexing.
    R"(local r = m.reverse(m("e1^e2")) + m("no^ni"):bar() + m.neg(m.copy(a)) + -a + m.get_grade_part(a, 1)
       return tostring(r))",
    R"(local g = m.copy(a)
       m.set_grade_part(g, 2, m("e1^e2"))
       g[1] = m("e3")
       local e1 = m("e1")
       local n = m.coef(g, m("e1^e2")) + #m("3*e1 + 4*e2") + m.mag(m("e1")) + a[0] + g.e1 + a[e1]
       local equal = (g == m("x")) and (m("e1") == m("e1"))
       return tostring(n) .. " | " .. tostring(equal) .. " | " ..
              m.to_number(m("2*3")) .. a[0]:tonumber())",
    // The toolbox.
    R"(local v, B = m("e1 + 2*e2"), m("e1^e2")
       local r = m.dual(B) + m.undual(m("e1")) + m.involute(a) + m.conjugate(a) + m.even(a) + m.odd(a)
       r = r + m.comm(v, B) + m.acomm(v, B) + m.lc(v, B) + m.rc(B, v) + m.sp(v, v) + m.normalize(v)
       return tostring(r))",
    R"(local v = m("e1 + 2*e2")
       local r = m.reject(v, m("e1")) + m.sandwich(m("e1"), v) + m.join(m("e1"), m("e2"))
       r = r + m.deriv(m("$t*$t*e1"), "t") + m.subs(m("$a*e1"), {a = 2}) + m.chop(v)
       return tostring(r) .. " | " .. tostring(m.from_blades(m.blades(a))) .. " | " .. #m.grades(a))",
    // Printing.
    R"(local c = m("$a*e1^e2 + 2*no + ni")
       return m.to_string(c) .. m.to_latex_string(c) .. tostring(c) .. c:latex())",
    // The toolbox: exponential, logarithm and square root; duals, meet and join.
    R"lua(return tostring(m.exp(m("0.5*e1^e2")) + m.exp("0.1*e1 + 0.1*e2^e3") + m.log("1 + e1^ni") + m.sqrt("e1^e2")) )lua",
    R"lua(local x = m("1 + e1 + 2*e1^e2")
       return tostring(m.dual(x) + m.undual(x) + m.meet("e1^e2^no", "e2^e3^no") + m.join("e1", "e1 + e2")) )lua",
    // Contractions, commutators, involutions, norms and versor actions, also as methods.
    R"lua(local x = m("1 + e1 + 2*e1^e2")
       return tostring(m.lc(x, "e2") + m.rc(x, "e1") + m.sp(x, x) + m.comm(x, "e3") + m.acomm(x, "e3") +
           m.involute(x) + m.conjugate(x) + m.even(x) + m.odd(x) + m.norm(x) + m.normalize(x) + x:grade(2)) )lua",
    R"lua(local x = m("1 + e1 + 2*e1^e2")
       return tostring(m.sandwich("e1", x) + m.project("e1 + e3", "e1^e2") + m.reject("e1 + e3", "e1^e2") +
           m.reflect(x, "e1") + m.bar(x) + m.chop(x, 1.5)) )lua",
    // Coefficients in and out, substitution, derivatives, decimals.
    R"lua(local x = m("$a*e1 + 2*e2")
       local y = m.subs(x, {a = "c + 1"}) + m.deriv("$a*$a*e1", "a") + m.from_blades(m.blades(x))
       return tostring(y) .. table.concat(m.grades(x), ",") .. tostring(m.coefs(x)["e2"]) .. m.to_string(x, 4) )lua",
    // The closed forms of exp for motors (symbols kept) and for squares with two eigenvalues, and the
    // log of a translator with a symbol (numeric logs at several points).
    R"lua(return tostring(m.exp("0.5*e1^e2 + $t*e3^ni") + m.exp("e1^e2 + 0.5*no^ni") + m.log("1 + $t*e1^ni")) )lua",
    // The toolbox inside strings, and algebras defined without a Lua function.
    R"lua(return tostring(m("exp(e1^ni) + dual(e1) + lc(e1, e1^e2)")) )lua",
    R"lua(local e1, e2 = m.algebra{p = 2}
       m.def_sig{{1, 0}, {0, -1}}
       return tostring(e1 * e2 + m.algebra("g3")) )lua",
    // Sums past 32 blades share their operands' blades: additions in and out of number order, a
    // cancellation, a sum with itself, and readers of a shared sum.
    R"lua(local e = {m.algebra{p = 36}}
       local s = e[36]
       for i = 1, 35 do s = s + e[i] end
       local t = (s + s) + m.neg(e[3]) + e[7] * -2 - e[5]
       return tostring(t) .. tostring(t == s + s - e[5]) .. m.to_number(m.coef(s + e[9], "e9")) )lua",
    // Differences whose subtrahend is past 32 blades, shared (a sum of handles) or in its list (a copy),
    // with a symbolic coefficient: the subtrahend negated in one copy.
    R"lua(local e = {m.algebra{p = 36}}
       local s = m("$a*e1")
       for i = 2, 36 do s = s + e[i] end
       local l = m.copy(s)
       return tostring(e[3] - s) .. tostring(e[4] - l) .. tostring(s - l) .. tostring(l - (s + e[5])) )lua",
    // Quotients in lowest terms: the search for a common factor and the rebuilt polynomials.
    R"lua(return tostring(m("($a*$a - $b*$b)/($a - $b)*e1 + ($a*$x + $b*$x)/($c*$x + $d*$x)*e2")) )lua",
};

// Runs a chunk; the hook counts only while the chunk runs, never the test's own strings.
ScriptRun RunScript(lua_State* L, const char* script, bool counted = false) {
    return MivexTest::RunScript(L, script, [counted](bool running) { hook.armed = counted && running; });
}

// What one run with the N-th allocation failing found.
enum class Outcome { Clean, FailedAsExpected, Wrong };

// A fresh state with the module open and the preamble run.
lua_State* PreparedState() {
    lua_State* L = MivexTest::NewModuleState();
    ScriptRun preamble = RunScript(L, kPreamble);
    EXPECT_TRUE(preamble.ok) << preamble.message;
    return L;
}

// Runs a piece with the N-th C++ allocation failing. The run must fail with "not enough memory" and
// nothing else, and the module must work afterwards in the same state. Every string of the test is
// gone when this returns, so that the caller can count the blocks left.
Outcome RunWithFailingAllocation(const char* piece, long n, const std::string& expected) {
    lua_State* L = PreparedState();
    hook = AllocationHook{0, n, false, false, hook.live};
    ScriptRun run = RunScript(L, piece, true);
    if (!hook.failed) {
        EXPECT_TRUE(run.ok) << run.message;
        EXPECT_EQ(run.message, expected);
        lua_close(L);
        return Outcome::Clean;
    }
    bool right = true;
    if (run.ok) {
        ADD_FAILURE() << "allocation " << n << " failed, yet the run succeeded";
        right = false;
    }
    if (!EndsWith(run.message, "not enough memory")) {
        ADD_FAILURE() << "allocation " << n << ": " << run.message;
        right = false;
    }
    // The same state goes on: the module (opened again if its opening failed) computes, and a handle
    // made before is intact.
    ScriptRun after = RunScript(L,
                                "local m = package.loaded.mivex or require 'mivex'\n"
                                "m.def_basis{'e1', 'e2'}\n"
                                "m.def_sig(function(i, j) return i == j and 1 or 0 end)\n"
                                "local v = m('w = 2*e1 + e2')\n"
                                "return tostring(v * m('w')) .. ' ' .. tostring(kept + 0)");
    if (!after.ok || after.message != "5.00 e1 + 2.00*e2") {
        ADD_FAILURE() << "allocation " << n << ", afterwards: " << after.message;
        right = false;
    }
    lua_close(L);
    return right ? Outcome::FailedAsExpected : Outcome::Wrong;
}

// For every piece and every N until the piece runs through: every failure is a Lua error, and
// closing the state gives back every block the run made.
TEST(OutOfMemory, EveryFailingAllocationIsALuaErrorAndLeaksNothing) {
    long failures = 0;
    for (const char* piece : kPieces) {
        std::string expected;
        {
            lua_State* L = PreparedState();
            ScriptRun clean = RunScript(L, piece);
            lua_close(L);
            ASSERT_TRUE(clean.ok) << clean.message;
            expected = clean.message;
        }
        for (long n = 1;; ++n) {
            long liveBefore = hook.live;
            Outcome outcome = RunWithFailingAllocation(piece, n, expected);
            long stayed = hook.live - liveBefore;
            EXPECT_EQ(stayed, 0) << "allocation " << n << " failed and " << stayed << " block(s) stayed, in\n"
                                 << piece;
            if (outcome != Outcome::FailedAsExpected || stayed != 0)
                break;  // done, or the first wrong N says enough
            ++failures;
        }
        std::printf("%ld failing allocations tried so far\n", failures);
        if (HasFailure())
            break;
    }
    EXPECT_GT(failures, 1000);  // the pieces do real work, and each of their allocations was tried
    std::printf("%ld failing allocations tried\n", failures);
}

}  // namespace
