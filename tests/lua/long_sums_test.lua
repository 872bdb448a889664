-- Long sums in one text and by repeated additions from Lua: every term kept once, in sort-key order,
-- like terms merged, the same result as the additions done one at a time.
local m = require "mivex"

describe("long sums", function()
    it("of many basis vectors in one text keep every term in order", function()
        local names = {}
        for i = 1, 120 do names[i] = string.format("v%03d", 121 - i) end
        m.def_basis(names)
        local text = table.concat(names, " + ")
        local sorted = {}
        for i = 1, 120 do sorted[i] = names[121 - i] end
        check_equal(table.concat(sorted, " + "), tostring(m(text)), "sum of 120 vectors")
        local stepwise = m(0)
        for i = 1, 120 do stepwise = stepwise + m(names[i]) end
        check_equal(tostring(stepwise), tostring(m(text)), "the additions one at a time")
    end)
    it("merge like terms and drop those that cancel", function()
        m.def_basis{"a", "b", "c"}
        local cases = {
            {"a + b + c - a - b", "c"},
            {"a + 2*b + 3*a - b + 0", "4.00*a + b"},
            {"1 + a^b + b^a + c - 1", "c"},
            {"$x*a + $y*a + b - $x*a", "y*a + b"},
            {"a - a + b - b", "0"},
        }
        for _, c in ipairs(cases) do check_equal(c[2], tostring(m(c[1])), c[1]) end
    end)
end)
