-- The collector hears of the memory handles own: a loop whose temporaries each copy a big symbolic
-- value stays within a small multiple of its live data, counted by the bytes the module holds
-- (set_limits{}.held), not by time. A stopped collector stays stopped.
local m = require "mivex"

local function held() return m.set_limits{}.held end

-- y: the outer product of two vectors whose coefficient is a sum of n symbols, one coefficient of
-- n (n + 1) / 2 terms.
local function big_value(n)
    m.def_basis{"e1", "e2", "e3"}
    m.def_sig(function(i, j) return i == j and 1 or 0 end)
    local names = {}
    for i = 1, n do names[i] = "$a" .. i end
    local s = "(" .. table.concat(names, " + ") .. ")"
    collectgarbage()
    local before = held()
    local y = m(s .. "*e1") ^ m(s .. "*e2")
    collectgarbage()
    return y, held() - before
end

describe("a loop of temporaries that each own a copy of a big value", function()
    it("holds a small multiple of the value, not one copy per iteration", function()
        local y, size = big_value(20)
        check_true(size > 30000, "y holds " .. size .. " bytes")
        collectgarbage()
        local base = held()
        local peak = 0
        for i = 1, 300 do
            local t = y + i
            local now = held() - base
            if now > peak then peak = now end
        end
        -- Before the collector heard of these bytes, the loop held one copy per iteration (300 y).
        check_true(peak < 8 * size, "peak " .. peak .. " bytes for a value of " .. size)
        collectgarbage()
        check_true(held() - base < size / 4, "after a collection " .. (held() - base) .. " bytes remain")
    end)

    it("also when each temporary comes from a string", function()
        local y, size = big_value(20)
        collectgarbage()
        local base = held()
        local peak = 0
        for i = 1, 300 do
            local t = m.add(tostring(i), y)
            local now = held() - base
            if now > peak then peak = now end
        end
        check_true(peak < 8 * size, "peak " .. peak .. " bytes for a value of " .. size)
    end)

    if _VERSION ~= "Lua 5.1" then
        it("leaves a stopped collector stopped", function()
            local y, size = big_value(12)
            collectgarbage()
            local base = held()
            collectgarbage("stop")
            for i = 1, 40 do local t = y + i end
            local grown = held() - base
            collectgarbage("restart")
            check_true(grown >= 20 * size, "with the collector stopped " .. grown .. " bytes of " .. 40 * size)
            collectgarbage()
            check_true(held() - base < size, "after the restart " .. (held() - base) .. " bytes remain")
        end)
    end
end)
