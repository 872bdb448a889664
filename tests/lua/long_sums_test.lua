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

describe("sums of large handles", function()
    -- Past 32 blades a sum of handles shares the blades of its operands; every reader sees the same
    -- value as a sum built in one text.
    local names = {}
    for i = 1, 70 do names[i] = string.format("w%d", i) end  -- w1, w10, w11, ... w2: not in number order
    local function by_additions(first, last, factor)
        local s = m(0)
        for i = first, last do s = s + m(string.format("%d*%s", factor, names[i])) end
        return s
    end
    local function in_one_text(first, last, factor)
        local terms = {}
        for i = first, last do terms[#terms + 1] = string.format("%d*%s", factor, names[i]) end
        return m(table.concat(terms, " + "))
    end

    it("reads as the sum in one text through every function", function()
        m.def_basis(names)
        local s, t = by_additions(1, 70, 1), in_one_text(1, 70, 1)
        check_equal(tostring(t), tostring(s), "to_string")
        check_equal(m.to_latex_string(t), m.to_latex_string(s), "to_latex_string")
        check_equal(true, s == t, "==")
        check_equal(tostring(t * t), tostring(s * s), "gp")
        check_equal(tostring(m.op(t, "w3")), tostring(m.op(s, "w3")), "op")
        check_equal(tostring(t[1]), tostring(s[1]), "grade part")
        check_equal(tostring(m.coefs(t)["w7"]), tostring(m.coefs(s)["w7"]), "coefs")
        check_equal(#m.blades(t), #m.blades(s), "blades")
        check_equal(1, m.to_number(m.coef(s, "w70")), "coef")
        check_equal(tostring(-t), tostring(-s), "negate")
        check_equal(tostring(t - t), tostring(s - s), "difference")
    end)

    it("keeps like blades, cancellations and the operands as they were", function()
        m.def_basis(names)
        local s = by_additions(1, 40, 2)
        local before = tostring(s)
        local doubled = s + s
        check_equal(tostring(in_one_text(1, 40, 4)), tostring(doubled), "s + s")
        local fewer = s + by_additions(1, 20, -2)
        check_equal(tostring(in_one_text(21, 40, 2)), tostring(fewer), "blades cancelled")
        check_equal("0", tostring(s + by_additions(1, 40, -2)), "everything cancelled")
        local mixed = (s + "3 + w2^w5") + by_additions(30, 70, 1)
        check_equal(tostring(m("3 + w2^w5") + in_one_text(1, 40, 2) + in_one_text(30, 70, 1)), tostring(mixed),
                    "overlapping sums and a scalar")
        check_equal(before, tostring(s), "the operand is unchanged")
        -- A grade set in place on a shared sum, then added to again.
        local g = by_additions(1, 40, 1)
        g[0] = 5
        check_equal("5.00 + " .. tostring(in_one_text(1, 40, 1)), tostring(g), "grade set in place")
        check_equal(tostring(in_one_text(1, 40, 1) + 5 + m("w1")), tostring(g + m("w1")), "added to again")
    end)
end)

describe("differences of large handles", function()
    it("equal the differences of sums in one text", function()
        local names = {}
        for i = 1, 60 do names[i] = string.format("u%d", i) end
        m.def_basis(names)
        local s, t = m(0), {}
        for i = 1, 60 do
            s = s - m(string.format("%d*%s", i % 3 + 1, names[i]))
            t[#t + 1] = string.format("-%d*%s", i % 3 + 1, names[i])
        end
        local text = m(table.concat(t, " + "))
        check_equal(tostring(text), tostring(s), "s = s - v")
        check_equal(tostring(m("u5 + $a*u7") - text), tostring(m("u5 + $a*u7") - s), "small minus large")
        check_equal("0", tostring(s - s), "s - s")
        local half = m(0)
        for i = 1, 30 do half = half - m(string.format("%d*%s", i % 3 + 1, names[i])) end
        check_equal(tostring(text - half), tostring(s - half), "large minus large")
    end)
    it("with a large subtrahend, shared or in its list, equal the differences of one text", function()
        -- Tenths, which round, and symbols: every coefficient as the general path makes it (== is
        -- true only when the difference of the two has no blade left).
        local names = {}
        for i = 1, 50 do names[i] = string.format("u%d", i) end
        m.def_basis(names)
        local terms = {"$a*u1"}
        local s = m(terms[1])
        for i = 2, 50 do
            terms[i] = string.format("%.17g*%s", i / 10, names[i])
            s = s + m(terms[i])
        end
        local text = "(" .. table.concat(terms, " + ") .. ")"
        local listed = m.copy(s)  -- reading s lists its blades too
        local shared = s + m("0.7*u9")
        local sharedText = "(" .. text .. " + 0.7*u9)"
        local small, smallText = m("0.3*u2 + $b*u3 + 1"), "(0.3*u2 + $b*u3 + 1)"
        local cases = {
            {small - shared, smallText .. " - " .. sharedText, "small minus shared"},
            {small - listed, smallText .. " - " .. text, "small minus listed"},
            {listed - shared, text .. " - " .. sharedText, "listed minus shared"},
            {shared - listed, sharedText .. " - " .. text, "shared minus listed"},
            {shared - (shared + m("0.1*u7 + $c*u50")), sharedText .. " - (" .. sharedText .. " + 0.1*u7 + $c*u50)",
             "shared minus shared"},
            {m.dif(listed, listed), text .. " - " .. text, "a sum less itself"},
        }
        for _, c in ipairs(cases) do
            local want = m(c[2])
            check_equal(tostring(want), tostring(c[1]), c[3])
            check_equal(true, want == c[1], c[3] .. ": every coefficient")
        end
        check_equal(tostring(m(text)), tostring(listed), "the listed operand unchanged")
        check_equal(tostring(m(sharedText)), tostring(shared), "the shared operand unchanged")
    end)
end)
