-- Lua arithmetic on handles: the module functions and the operators, with numbers and strings on
-- either side, indexing by grade and by the names of Lua variables, equality, and every message.
local m = require "mivex"

require("algebras").conformal(m)

local function s(x) return m.to_string(x) end
local e1, e2, e3 = m("e1"), m("e2"), m("e3")

describe("module functions", function()
    it("compute on handles, numbers and strings", function()
        local cases = {
            {"sum", {2, "e1"}, "2.00 + e1"},
            {"add", {e1, e2}, "e1 + e2"},
            {"dif", {e1, e2}, "e1 + -e2"},
            {"sub", {"e1", 1}, "-1.00 + e1"},
            {"gp", {e1, e2}, "e1^e2"},
            {"gp", {"no", "ni"}, "-1.00 + -ni^no"},
            {"ip", {e1, "e1^e2"}, "e2"},
            {"ip", {"e1^e2", e1}, "-e2"},
            {"op", {e2, e1}, "-e1^e2"},
            {"gp_inv", {e1, "2*e2"}, "0.50*e1^e2"},
            {"coef", {"3*e1^e2 + 1", "e2^e1"}, "-3.00"},
            {"coef", {"3*e1^e2 + 1", "e3"}, "0"},
            -- The zero scalar names the scalar blade: a has none, or only the zero scalar.
            {"coef", {"e1", 0}, "0"},
            {"coef", {"e1^e2 + e3", m.from_number(0)}, "0"},
            {"coef", {0, 0}, "0"},
            {"coef", {0, "e1"}, "0"},
            {"coef", {"e1 - e1", "2*e1"}, "0"},
            {"get_grade_part", {"1 + e1 + e1^e2", 1}, "e1"},
            {"copy", {"e1 + e2"}, "e1 + e2"},
            {"neg", {"e1 - e2"}, "-e1 + e2"},
            {"neg", {e1, e2}, "-e2"},
            {"inverse", {"e1 + e2^e3"}, "0.50*e1 + -0.50*e2^e3"},
            {"right_inverse", {"2*e1"}, "0.50*e1"},
            {"left_inverse", {"e1^e2"}, "-e1^e2"},
            {"reverse", {"e1^e2^e3"}, "-e1^e2^e3"},
            {"mag", {"3*e1 + 4*e2"}, "5.00"},
            {"mag", {"3*no + 4*ni"}, "5.00"},
            {"inverse", {"1 + e1"}, "0"},
            -- the inverse outside the argument's own blades
            {"inverse", {"1 + e1 + e2^e3"}, "0.20 + 0.20*e1 + 0.40*e1^e2^e3 + -0.60*e2^e3"},
            {"left_inverse", {"1 + e1 + e2^e3"}, "0.20 + 0.20*e1 + 0.40*e1^e2^e3 + -0.60*e2^e3"},
        }
        for _, c in ipairs(cases) do
            check_equal(c[3], s(m[c[1]](unpack(c[2]))), c[1])
        end
    end)

    it("replace a grade part in place", function()
        local x = m("1 + e1")
        check_equal("1.00 + 3.00*e2", s(m.set_grade_part(x, 1, "3*e2")))
        check_equal("1.00 + 3.00*e2", s(x))
        check_error("The function \"set_grade_part\" failed to perform the desired operation.",
            m.set_grade_part, x, 1, "e1^e2")
        check_equal("1.00 + 3.00*e2", s(x))
        local y = m("e1 + e2")
        m.set_grade_part(y, 1, y)
        check_equal("e1 + e2", s(y))
    end)

    it("raise their messages", function()
        check_error("The function \"sum/add\" expects 2 argument(s).", m.sum, e1)
        check_error("The function \"copy\" expects 1 argument(s).", m.copy)
        check_error("The function \"set_grade_part\" expects 3 argument(s).", m.set_grade_part, e1, 1)
        check_error("The function \"gp\" failed to grab argument 2.  Is it the right type?", m.gp, e1, {})
        check_error("The function \"gp\" failed to grab argument 1.  Is it the right type?", m.gp, true, e1)
        check_error("The function \"mag\" failed to grab argument 1.  Is it the right type?", m.mag, io.stdout)
        check_error("The function \"gp_inv\" encountered a singular multi-vector.", m.gp_inv, e1, "1 + e1")
        check_error("The function \"gp_inv\" failed to perform the desired operation.", m.gp_inv, e1, 0)
        check_error("The function \"invert_r\" failed to perform the desired operation.", m.inverse, 0)
        -- A scalar over the zero scalar has no factor.
        check_error("The function \"coef\" failed to perform the desired operation.", m.coef, "2 + e1", 0)
        check_error("The function \"coef\" expects its second argument to be a basis blade, not a blade in " ..
            "general and certainly not a non-homogeneous multivector.", m.coef, e1, "e1 + e2")
        check_error("The function \"get_grade_part\" failed to perform the desired operation.",
            m.get_grade_part, e1, e1)
    end)
end)

describe("operators", function()
    it("work with numbers and strings on either side", function()
        check_equal("e1 + e2", s(e1 + e2))
        check_equal("2.00 + e1", s(2 + e1))
        check_equal("2.00 + e1", s(e1 + 2))
        check_equal("e1 + -e2", s(e1 - "e2"))
        check_equal("e1^e2", s(e1 * e2))
        check_equal("2.00*e1", s(2 * e1))
        check_equal("e2", s(e1 % "e1^e2"))
        check_equal("e2", s(e1 .. "e1^e2"))
        check_equal("e1^e2", s(e1 ^ e2))
        check_equal("0.50*e1", s(e1 / 2))
        check_equal("5.00", s(#m("3*e1 + 4*e2")))
        check_equal("-e1", s(-e1))
        check_equal("e1^e3 + e2^e3", s((e1 + e2) * e3))
        check_equal("e1 + e1^e3", s((e1 + e2) * e3 - e2 * e3 + e1))
    end)

    it("divide only by invertible multivectors", function()
        check_error("The function \"gp_inv\" encountered a singular multi-vector.", function() return e1 / m("no") end)
        check_error("The function \"gp_inv\" failed to perform the desired operation.", function() return e1 / 0 end)
        check_equal("0", s(m.inverse("no")))
        local x = m("1 + e1 + e2^e3")
        check_equal("0.20 + 0.20*e1 + 0.40*e1^e2^e3 + -0.60*e2^e3", s(1 / x))
        check_equal("0.20 + 0.20*e1 + 0.40*e1^e2^e3 + -0.60*e2^e3", s(m("1 / (1 + e1 + e2^e3)")))
    end)

    it("index by grade", function()
        local x = m("1 + e1 + e1^e2 + 2*e3")
        check_equal("1.00", s(x[0]))
        check_equal("e1 + 2.00*e3", s(x[1]))
        check_equal("e1^e2", s(x[2]))
        check_equal("e1^e2", s(x[2.9]))
        check_equal("0", s(x[-1]))
        check_equal("e1 + 2.00*e3", s(x["1"]))
    end)

    it("assign a grade in place and ignore other keys", function()
        local x = m("1 + e1^e2")
        x[2] = m("3*e2^e3")
        check_equal("1.00 + 3.00*e2^e3", s(x))
        x.name = e1
        check_equal("1.00 + 3.00*e2^e3", s(x))
    end)

    it("offer copy, bar, latex and tonumber", function()
        local x = m("e1 + e2")
        check_equal("e1 + e2", s(x.copy(x)))
        check_true(x.copy(x) == x, "the copy equals the original")
        check_equal("e_{1} + e_{2}", x.latex(x))
        check_equal(3, m("3").tonumber(m("3")))
    end)
end)

describe("inverses with symbolic coefficients", function()
    -- The generic inverse, exact as rational functions: from the functions, the operators and strings.
    it("are exact from functions, operators and strings", function()
        local a, b = m("$a"), m("$b")
        local rotor = "(c)/(c^2 + s^2) + (s)/(c^2 + s^2)*e1^e2"
        local cases = {
            {"inverse", function() return m.inverse("$a") end, "a^(-1)"},
            {"inverse of a string", function() return m("inverse($a)") end, "a^(-1)"},
            {"e1 / $a", function() return e1 / a end, "a^(-1)*e1"},
            {"e1/$a in a string", function() return m("e1/$a") end, "a^(-1)*e1"},
            {"$a / $b", function() return a / b end, "a*b^(-1)"},
            {"$a/$b in a string", function() return m("$a/$b") end, "a*b^(-1)"},
            {"1 / (1 + $a)", function() return 1 / (1 + a) end, "(1.00)/(1.00 + a)"},
            {"1/(1 + $a) in a string", function() return m("1/(1 + $a)") end, "(1.00)/(1.00 + a)"},
            {"$a / ($a*$a)", function() return m("$a") / m("$a*$a") end, "a^(-1)"},
            {"rotor", function() return m.inverse("$c - $s*e1^e2") end, rotor},
            {"rotor by operators", function() return 1 / (m("$c") - m("$s") * (e1 ^ e2)) end, rotor},
            {"rotor in a string", function() return m("1/($c - $s*e1^e2)") end, rotor},
            {"translator", function() return m.inverse("1 + 0.5*$t*e1^ni") end, "1.00 + -0.50*t*e1^ni"},
            {"translator in a string", function() return m("inverse(1 + 0.5*$t*e1^ni)") end, "1.00 + -0.50*t*e1^ni"},
            {"$a e1, the generic inverse (a ~= 0)", function() return m.inverse("$a*e1") end, "a^(-1)*e1"},
            {"gp_inv", function() return m.gp_inv(e2, "$a*e1") end, "-a^(-1)*e1^e2"},
            {"right_inverse", function() return m.right_inverse("2 + $x*e1") end,
             "(2.00)/(4.00 + -x^2) + (-x)/(4.00 + -x^2)*e1"},
            {"left_inverse", function() return m.left_inverse("$a + e1 + $a*e1^e2") end,
             "(-a)/(1.00 + -2.00*a^2) + (1.00)/(1.00 + -2.00*a^2)*e1 + (a)/(1.00 + -2.00*a^2)*e1^e2"},
        }
        for _, c in ipairs(cases) do check_equal(c[3], s(c[2]()), c[1]) end
    end)

    it("multiply back to exactly 1", function()
        for _, text in ipairs{"$c - $s*e1^e2", "1 + 0.5*$t*e1^ni", "$a + e1 + $a*e1^e2", "2 + $x*e1"} do
            local x = m(text)
            check_equal("1.00", s(x * m.inverse(x)), text)
            check_equal("1.00", s(m.left_inverse(x) * x), text)
        end
    end)

    -- Singular for every value of the symbols: no inverse, with the messages of numbers.
    it("stay singular where no value has an inverse", function()
        check_equal("0", s(m.inverse("$a*(1 + e1)")))
        check_equal("0", s(m.left_inverse("$a*no")))
        check_error("The function \"gp_inv\" encountered a singular multi-vector.",
            function() return e1 / m("$a*(1 + e1)") end)
        check_error("The function \"gp_inv\" encountered a singular multi-vector.", m.gp_inv, 1, "$a*no")
        check_error("The function \"from_string\" failed to evaluate the expression \"1/($a*(1 + e1))\".\n\n" ..
            "Error: The multivector that you tried to invert is not invertable.\n\n", m.from_string, "1/($a*(1 + e1))")
    end)
end)

describe("indexing by Lua variable names", function()
    it("uses the innermost local", function()
        local v = e1
        do
            local v = e2
            check_equal("e1", s(m("e1^e2").v))
        end
        check_equal("-e2", s(m("e1^e2").v))
    end)

    it("falls back to the upvalue, then to the global, then to nil", function()
        local up = e1
        local function f()
            local _ = up -- makes up an upvalue of f
            return m("e1^e2").up
        end
        check_equal("-e2", s(f()))
        glob = e2
        check_equal("e1", s(m("e1^e2").glob))
        glob = nil
        check_equal(nil, m("e1^e2").nothing_here)
        check_equal(nil, m("e1^e2").notahandle)
    end)

    it("takes a handle key directly", function()
        check_equal("-e2", s(m("e1^e2")[e1]))
    end)

    it("leaves the stack balanced", function()
        local v = e1
        for _ = 1, 1000 do local r = m("e1^e2").v end
        check_equal(3, select("#", 1, m("e1^e2").v, 3))
    end)
end)

describe("equality", function()
    it("compares exactly", function()
        check_true(m("e1 + e2") == e1 + e2, "equal sums")
        check_true(m("1") ~= m("1.0000001"), "a ten-millionth apart")
        check_true(m("$a") ~= m("$b"), "different symbols")
        check_true(m("$a") == m("$a"), "the same symbol")
        check_true(m("$a*e1") ~= m("0"), "a symbolic blade is not zero")
    end)

    it("is false, without a call into the module, for a handle and a value of another kind", function()
        -- Every Lua compares userdata of different libraries as unequal, whichever side is the handle.
        for _, other in ipairs{io.stdout, 1, "e1", {}, print, true} do
            check_true(not (e1 == other), "e1 == " .. type(other))
            check_true(not (other == e1), type(other) .. " == e1")
            check_true(e1 ~= other, "e1 ~= " .. type(other))
        end
        check_true(m("e1") == e1, "a handle still equals an equal handle")
    end)

    it("raises its messages when called directly", function()
        local eq = getmetatable(e1).__eq
        check_error("The function \"eq\" expects 2 arguments.", eq, e1)
        check_error("The function \"eq\" failed to grab its first argument.", eq, 1, e1)
        check_error("The function \"eq\" failed to grab its second argument.", eq, e1, 1)
    end)
end)

describe("a basis defined again", function()
    it("reads the metric by the names' new places, for handles made before too", function()
        m.def_basis{"p", "q", "r"}
        m.def_sig(function(i, j) return i == j and i or 0 end)  -- p.p = 1, q.q = 2, r.r = 3
        local p, q = m("p"), m("q")
        check_equal("1.00", s(p * p), "p.p in the first basis")
        check_equal("2.00", s(q * q), "q.q in the first basis")
        m.def_basis{"r", "q", "p"}
        m.def_sig(function(i, j) return i == j and 10 * i or 0 end)  -- r.r = 10, q.q = 20, p.p = 30
        check_equal("30.00", s(p * p), "p.p in the second basis")
        check_equal("20.00", s(m("q") * q), "q.q in the second basis")
        check_equal("30.00 + 2.00*p^q", s(p * (p + 2 * q)), "a product of both")
        m.def_basis{"q"}
        m.def_sig(function() return 5 end)
        check_equal("0", s(p * p), "p is no longer defined")
        require("algebras").conformal(m)
    end)
end)
