-- The limits of each call (set_limits): reading and setting them, the refused settings, and the
-- runaway inputs each stopped by a limit: the product of six general symbolic vectors in twelve
-- dimensions, "#" strings that fan out, a memory-hungry product. A stopped call releases what it made,
-- and the limits never change a result that stays within them.
local m = require "mivex"

local function euclidean(n)
    local names = {}
    for i = 1, n do names[i] = "e" .. i end
    m.def_basis(names)
    m.def_sig(function(i, j) return i == j and 1 or 0 end)
end

-- A vector of the n basis vectors, each with a coefficient of its own: $a<k>_1*e1 + ...
local function general_vector(k, n)
    local parts = {}
    for i = 1, n do parts[i] = "$a" .. k .. "_" .. i .. "*e" .. i end
    return table.concat(parts, " + ")
end

local function unlimited() m.set_limits{steps = false, memory = false} end

local steps_message = 'The function "%s" ran past its limit of %d steps.'
local memory_message = 'The function "%s" ran past its limit of %d bytes of memory.'

describe("set_limits", function()
    it("reads unlimited limits by default and keeps what is set", function()
        unlimited()
        local now = m.set_limits{}
        check_equal(math.huge, now.steps)
        check_equal(math.huge, now.memory)
        check_equal("number", type(now.held))
        local set = m.set_limits{steps = 1000}
        check_equal(1000, set.steps)
        check_equal(math.huge, set.memory)
        set = m.set_limits{memory = 2 ^ 30}
        check_equal(1000, set.steps, "a field not given stays")
        check_equal(2 ^ 30, set.memory)
        now = m.set_limits{}
        check_equal(1000, now.steps)
        check_equal(2 ^ 30, now.memory)
        set = m.set_limits{steps = math.huge, memory = false}
        check_equal(math.huge, set.steps)
        check_equal(math.huge, set.memory)
        set = m.set_limits{steps = 2 ^ 53, memory = 1}
        check_equal(2 ^ 53, set.steps)
        check_equal(1, set.memory)
        unlimited()
    end)

    it("takes back a table it returned", function()
        unlimited()
        local saved = m.set_limits{steps = 77, memory = 12345}
        m.set_limits{steps = 5, memory = false}
        local restored = m.set_limits(saved)
        check_equal(77, restored.steps)
        check_equal(12345, restored.memory)
        unlimited()
    end)

    it("refuses other arguments and values, and keeps the limits then", function()
        unlimited()
        m.set_limits{steps = 500, memory = 600}
        local not_a_table = 'The function "set_limits" expects a table such as {steps = N, memory = BYTES}.'
        local unknown = 'The function "set_limits" knows only the limits "steps" and "memory".'
        local function bad(name)
            return 'The function "set_limits" expects the limit "' .. name ..
                '" to be a whole number from 1 to 2^53, or math.huge or false for none.'
        end
        local cases = {
            {not_a_table},
            {not_a_table, 1000},
            {not_a_table, "steps"},
            {not_a_table, {steps = 1}, 5},
            {unknown, {step = 10}},
            {unknown, {10}},
            {unknown, {steps = 10, [true] = 1}},
            {bad("steps"), {steps = 0}},
            {bad("steps"), {steps = -1}},
            {bad("steps"), {steps = 1.5}},
            {bad("steps"), {steps = 0 / 0}},
            {bad("steps"), {steps = -math.huge}},
            {bad("steps"), {steps = 2 ^ 53 + 2}},
            {bad("steps"), {steps = "10"}},
            {bad("steps"), {steps = true}},
            {bad("memory"), {memory = 0.25}},
            {bad("memory"), {memory = {}}},
            {bad("memory"), {steps = 10, memory = -5}},
        }
        for _, case in ipairs(cases) do
            check_error(case[1], m.set_limits, unpack(case, 2))
            local now = m.set_limits{}
            check_equal(500, now.steps, "steps after " .. case[1])
            check_equal(600, now.memory, "memory after " .. case[1])
        end
        unlimited()
    end)
end)

describe("a step limit", function()
    it("stops the product of six general symbolic vectors in twelve dimensions", function()
        unlimited()
        euclidean(12)
        local v = {}
        for k = 1, 6 do v[k] = m(general_vector(k, 12)) end
        m.set_limits{steps = 2000}
        local function product()
            local p = v[1]
            for k = 2, 6 do p = m.gp(p, v[k]) end
            return p
        end
        check_error(steps_message:format("gp", 2000), product)
        check_error(steps_message:format("gp", 2000), function() return v[1] * v[2] * v[3] * v[4] end)
        -- In one string, the budget covers the whole evaluation.
        local text = "(" .. general_vector(1, 12) .. ")"
        for k = 2, 6 do text = text .. "*(" .. general_vector(k, 12) .. ")" end
        check_error(steps_message:format("from_string", 2000), m.from_string, text)
        check_error(steps_message:format("gp", 2000), m.gp, v[1], text)
        -- The budget is per call: two vectors at a time fit.
        check_equal(v[1] * v[2], m.gp(v[1], v[2]))
        unlimited()
    end)

    it("stops a product of numeric vectors, which takes the numeric path", function()
        unlimited()
        euclidean(12)
        local function numeric_vector(k)
            local parts = {}
            for i = 1, 12 do parts[i] = (k + i) .. "*e" .. i end
            return m(table.concat(parts, " + "))
        end
        local a, b, c = numeric_vector(1), numeric_vector(2), numeric_vector(3)
        local expected = a * b * c
        m.set_limits{steps = 100}
        -- Each of the 144 pairs of blades of a vector times a vector is a step.
        check_error(steps_message:format("gp", 100), m.gp, a, b)
        m.set_limits{steps = 5000}
        check_true(m.gp(m.gp(a, b), c) == expected, "within the limit the same product")
        unlimited()
    end)

    it("stops '#' strings that fan out fifty times a level, ten levels deep", function()
        unlimited()
        euclidean(3)
        m('s0 = "e1"')
        for level = 1, 10 do
            local calls = {}
            for i = 1, 50 do calls[i] = "#s" .. (level - 1) end
            m("s" .. level .. ' = "' .. table.concat(calls, " + ") .. '"')
        end
        check_equal("2500.00*e1", tostring(m("#s2")), "two levels without a limit")
        m.set_limits{steps = 20000}
        check_equal("2500.00*e1", tostring(m("#s2")), "two levels within the limit")
        -- "#s9" runs ten levels of "#", the deepest the evaluator allows.
        for _, level in ipairs{4, 6, 9} do
            check_error(steps_message:format("from_string", 20000), m.from_string, "#s" .. level)
            check_error(steps_message:format("sum/add", 20000), m.add, "#s" .. level, 1)
        end
        unlimited()
    end)

    it("counts every operation, so a long flat sum stops too", function()
        unlimited()
        euclidean(3)
        local text = string.rep("e1 + ", 999) .. "e1"
        m.set_limits{steps = 500}
        check_error(steps_message:format("from_string", 500), m.from_string, text)
        m.set_limits{steps = 50000}
        check_equal("1000.00*e1", tostring(m(text)))
        unlimited()
    end)
end)

describe("a memory limit", function()
    it("stops a product whose result grows past it", function()
        unlimited()
        euclidean(12)
        local v = {}
        for k = 1, 3 do v[k] = m(general_vector(k, 12)) end
        m.set_limits{memory = 200000}
        -- Two vectors make some 50 kB; the product with a third grows past 200 kB.
        check_error(memory_message:format("gp", 200000), function() return m.gp(m.gp(v[1], v[2]), v[3]) end)
        check_error(memory_message:format("from_string", 200000), m.from_string,
            "(" .. general_vector(1, 12) .. ")*(" .. general_vector(2, 12) .. ")*(" .. general_vector(3, 12) .. ")")
        -- Small work still fits.
        check_equal(v[1] * v[2], m.gp(v[1], v[2]))
        unlimited()
    end)
end)

describe("a stopped call", function()
    it("releases what it made and leaves the module usable", function()
        unlimited()
        euclidean(12)
        local v = {}
        for k = 1, 3 do v[k] = m(general_vector(k, 12)) end
        local p12 = v[1] * v[2]
        collectgarbage()
        local before = m.set_limits{steps = 2000}.held
        for _ = 1, 5 do
            check_error(steps_message:format("gp", 2000), m.gp, p12, v[3])
        end
        collectgarbage()
        local after = m.set_limits{}.held
        -- The five stopped products (each held over 100 kB when it stopped) left nothing behind.
        check_true(after - before < 4096, "held " .. (after - before) .. " bytes more than before")
        unlimited()
        check_true(v[1] * v[2] == p12, "the product made again")
    end)

    it("gives the same results as an unlimited call within the limits", function()
        unlimited()
        require("algebras").conformal(m)
        local texts = {
            "(e1 + 2*e2^e3)*(e3 - no^ni)", "(e1 + $a*e2)*(e2 + $b*ni)*(no + $c*e3)", "(e1 ^ e2 ^ no) . ni",
            "($a*e1 + $b*e2)^($c*e2 + $d*e3)", "(e1 + e2 + no)/(e1 + e2)",
        }
        local expected = {}
        for i, text in ipairs(texts) do expected[i] = tostring(m(text)) end
        m.set_limits{steps = 1000000, memory = 100000000}
        for i, text in ipairs(texts) do check_equal(expected[i], tostring(m(text)), text) end
        unlimited()
    end)

    it("leaves nothing behind for the next call, of any function", function()
        unlimited()
        euclidean(12)
        local v = {}
        for k = 1, 3 do v[k] = m(general_vector(k, 12)) end
        local a = m("$a*e1 + e2")
        local sandwich = m.sandwich(a, m("e1^e2"))
        m.set_limits{steps = 2000}
        check_error(steps_message:format("gp", 2000), m.gp, v[1] * v[2], v[3])
        -- The limit still holds, but the stopped call is over: small work of every kind goes through.
        check_true(m.sandwich(a, m("e1^e2")) == sandwich, "sandwich after a stopped call")
        check_equal("a*e1 + e2", tostring(m.copy(a)))
        check_true(m.exp(m("0.5*e1^e2")) == m.exp(m("0.5*e1^e2")), "exp after a stopped call")
        -- A toolbox operation past the limit stops with its own name.
        check_error(steps_message:format("sandwich", 2000), m.sandwich, v[1] * v[2], v[3])
        unlimited()
    end)
end)
