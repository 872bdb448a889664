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

    it("stops the numeric inverse among its own blades, one step per pair of blades", function()
        unlimited()
        euclidean(3)
        local x = m("0.75 + -1.25*e1 + 0.5*e2 + 1.5*e3 + -0.5*e1^e2 + 1.75*e1^e3 + 0.25*e2^e3"
            .. " + -1.5*e1^e2^e3")
        local expected = m.inverse(x)
        -- Its 8 blades make 64 pairs in the candidate's product.
        m.set_limits{steps = 63}
        check_error(steps_message:format("invert_r", 63), m.inverse, x)
        check_error(steps_message:format("invert_l", 63), m.left_inverse, x)
        m.set_limits{steps = 64}
        check_true(m.inverse(x) == expected, "within the limit the same inverse")
        unlimited()
        check_equal("1.00", m.to_string(m.get_grade_part(x * expected, 0)))
    end)

    it("stops the exact inverse of a symbolic multivector, and gives it within the limit", function()
        unlimited()
        euclidean(4)
        local x = m("$a + $b*e1^e2 + $c*e1^e3 + $d*e2^e3 + $f*e1^e2^e3^e4")
        local expected = m.inverse(x)
        m.set_limits{steps = 1000}
        check_error(steps_message:format("invert_r", 1000), m.inverse, x)
        check_error(steps_message:format("gp_inv", 1000), m.gp_inv, 1, x)
        unlimited()
        check_true(m.inverse(x) == expected, "unlimited, the same inverse")
        check_equal("1.00", m.to_string(x * expected))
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

    it("counts the exact polynomials of a symbolic inverse too", function()
        unlimited()
        euclidean(4)
        local x = m("$a + $b*e1^e2 + $c*e1^e3 + $d*e2^e3 + $f*e1^e2^e3^e4")
        local expected = m.inverse(x)
        -- The elimination's polynomials hold some 400 kB at their largest; the multivectors around them
        -- take less than 40 kB.
        m.set_limits{memory = 150000}
        check_error(memory_message:format("invert_r", 150000), m.inverse, x)
        check_error(memory_message:format("gp_inv", 150000), m.gp_inv, 1, x)
        m.set_limits{memory = 4000000}
        check_true(m.inverse(x) == expected, "within the limit, the same inverse")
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

-- Every module function that does work runs under the limits: each name or entry of a definition, each
-- blade a coefficient-wise function or a table of blades looks at, each term of a product is a step.
describe("the toolbox and the definitions", function()
    local names = {}
    for i = 1, 40 do names[i] = "v" .. i end
    local function orthonormal(i, j) return i == j and 1 or 0 end
    local identity = {}
    for i = 1, 40 do
        identity[i] = {}
        for j = 1, 40 do identity[i][j] = orthonormal(i, j) end
    end
    local function forty() m.def_basis(names) end
    local function forty_euclidean()
        forty()
        m.def_sig(orthonormal)
    end
    -- The sum of the forty vectors, each times coefficient(i).
    local function sum_of_forty(coefficient)
        forty_euclidean()
        local parts = {}
        for i = 1, 40 do parts[i] = coefficient(i) .. "*v" .. i end
        return m(table.concat(parts, " + "))
    end
    local function numeric() return sum_of_forty(function(i) return i end) end
    local function text_of(t)
        if type(t) ~= "table" then return tostring(t) end
        local keys = {}
        for k, v in pairs(t) do keys[#keys + 1] = tostring(k) .. "=" .. text_of(v) end
        table.sort(keys)
        return "{" .. table.concat(keys, ",") .. "}"
    end
    -- prepare runs without limits and makes the argument of run, the call under the limits.
    local cases = {
        {name = "subs", prepare = function() return sum_of_forty(function(i) return "$c" .. i end) end,
         run = function(x)
            local values = {}
            for i = 1, 40 do values["c" .. i] = i end
            return m.subs(x, values)
        end},
        {name = "deriv", prepare = function() return sum_of_forty(function(i) return "$c" .. i .. "*$t*$t" end) end,
         run = function(x) return m.deriv(x, "t") end},
        {name = "chop", prepare = numeric, run = function(x) return m.chop(x, 20.5) end},
        {name = "from_blades", prepare = function()
            forty_euclidean()
            local entries = {}
            for i = 1, 40 do entries[i] = {blade = m("v" .. i), coef = i} end
            return entries
        end, run = function(entries) return m.from_blades(entries) end},
        {name = "blades", prepare = numeric, run = function(x) return m.blades(x) end},
        {name = "coefs", prepare = numeric, run = function(x) return m.coefs(x) end},
        {name = "grades", prepare = function() return numeric() + m("v1^v2") + 3 end,
         run = function(x) return m.grades(x) end},
        {name = "algebra", run = function() return pack(m.algebra{p = 20, q = 10, r = 10}) end},
        {name = "def_basis", run = function()
            forty()
            return m("v40 + v1")
        end},
        {name = "def_sig", prepare = forty, run = function()
            m.def_sig(orthonormal)
            return m("v40 * v40")
        end},
        {name = "def_sig", prepare = forty, run = function()
            m.def_sig(identity)
            return m("v39 . v39")
        end},
        {name = "def_bar", prepare = forty_euclidean, run = function()
            m.def_bar(function(i) return 41 - i, -1 end)
            return m.bar(m("v1 + 2*v2"))
        end},
    }
    -- No garbage is left for a collection during the call to free: what it frees counts against
    -- what the call adds.
    local function prepare(case)
        unlimited()
        local argument = case.prepare and case.prepare()
        collectgarbage()
        return argument
    end
    it("stops each past a small limit and leaves the module usable", function()
        for _, case in ipairs(cases) do
            local expected = text_of(case.run(prepare(case)))
            for _, limits in ipairs{{steps = 10, message = steps_message:format(case.name, 10)},
                                    {memory = 100, message = memory_message:format(case.name, 100)}} do
                local argument = prepare(case)
                m.set_limits{steps = limits.steps or false, memory = limits.memory or false}
                check_error(limits.message, case.run, argument)
                -- The stopped call is over: the same one runs again without limits.
                check_equal(expected, text_of(case.run(prepare(case))), case.name .. " after " .. limits.message)
            end
            -- A limit that leaves room changes nothing.
            local argument = prepare(case)
            m.set_limits{steps = 100000, memory = 2 ^ 30}
            check_equal(expected, text_of(case.run(argument)), case.name .. " within the limits")
        end
        unlimited()
    end)

    it("keeps a definition's budget while the script's functions call the module", function()
        unlimited()
        forty()
        local big = m(string.rep("v1 + ", 99) .. "v1")
        -- Each call of the script's function makes calls of its own, each a call with its own budget:
        -- one that fits, one stopped by the limit (and caught); def_sig's own steps go on counting.
        local function signature(i, j)
            check_true(m.gp(m("v1"), m("v2")) ~= nil, "a call that fits")
            local ok, message = pcall(m.from_string, string.rep("v1 + ", 99) .. "v1")
            check_equal(steps_message:format("from_string", 100), strip_position(message))
            return orthonormal(i, j)
        end
        m.set_limits{steps = 100}
        check_error(steps_message:format("def_sig", 100), m.def_sig, signature)
        local entries = setmetatable({}, {__index = function(_, i)
            if i <= 40 then
                pcall(m.from_string, string.rep("v1 + ", 99) .. "v1")
                return names[i]
            end
        end})
        m.set_limits{steps = 30}
        check_error(steps_message:format("def_basis", 30), m.def_basis, entries)
        check_error(steps_message:format("def_bar", 30), function()
            unlimited()
            forty()
            m.set_limits{steps = 30}
            m.def_bar(function(i)
                pcall(m.add, big, big)
                return i, 1
            end)
        end)
        -- With room for the definition's own steps, the calls inside change nothing.
        m.set_limits{steps = 1700}
        m.def_basis(entries)
        m.def_sig(function(i, j)
            pcall(m.from_string, string.rep("v1 + ", 99) .. "v1")
            return orthonormal(i, j)
        end)
        unlimited()
        check_equal("v40", tostring(m("v1 + v40 - v1")))
        check_equal("1.00", tostring(m("v40 . v40")))
    end)

    it("reports the limit when a string argument of a toolbox function runs past it", function()
        unlimited()
        forty_euclidean()
        local text = string.rep("v1 + ", 999) .. "v1"
        m.set_limits{steps = 500}
        for _, call in ipairs{
            {"sandwich", m.sandwich, text, "v2"}, {"norm", m.norm, text}, {"chop", m.chop, text},
            {"grades", m.grades, text}, {"blades", m.blades, text}, {"deriv", m.deriv, text, "t"},
            {"subs", m.subs, text, {t = 1}}, {"from_blades", m.from_blades, {{blade = "v1", coef = text}}},
        } do
            check_error(steps_message:format(call[1], 500), call[2], unpack(call, 3))
        end
        unlimited()
        check_equal("1000.00*v1", tostring(m.chop(text)))
    end)
end)
