-- Powers of symbolic variables at the end of the range of int: squaring $a 30 times is exact, the
-- 31st squaring (and every quotient or product past the range) is a clear error, and the state
-- goes on working.
local m = require "mivex"
local algebras = require "algebras"

m.def_basis{"e1", "e2"}
m.def_sig(algebras.orthonormal)

local message = "The power of a variable is out of range: exponents must lie within -2147483648 and 2147483647."

describe("exponents of symbolic variables", function()
    it("fit through 30 squarings and are refused at the 31st", function()
        local a = m("$a")
        for _ = 1, 30 do a = a * a end
        check_equal("a^1073741824", tostring(a))
        check_error(message, function() return a * a end)
        check_error(message, m.gp, a, a)
        check_equal("a^1073741824", tostring(a), "the operand after the refusal")
        check_equal("a^1073741825*e1", tostring(a * m("$a*e1")), "the state after the refusal")
    end)

    it("are refused inside strings, and the variables stay", function()
        m("x = $a")
        for _ = 1, 30 do m("x = x*x") end
        check_error(message, m.from_string, "x = x*x")
        check_error(message, m.from_string, "x*x*e1")
        check_equal("a^1073741824", tostring(m("x")))
        check_equal("a^1073741824*e2", tostring(m("x*e2")))
    end)

    it("are refused in products of sums where one term overflows", function()
        local big = m("$b")
        for _ = 1, 30 do big = big * big end
        local sum = big + m("$c*e1")
        check_error(message, function() return sum * big end)
        check_equal(tostring(sum), tostring(sum * 1), "the sum after the refusal")
    end)
end)
