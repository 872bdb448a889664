-- The loop whose temporaries each own a copy of a big symbolic value: for i = 1, N do local t = y + i end.
-- Prints the bytes y holds, the peak resident size of the process and the time the loop took.
-- Usage (from a build directory): LUA_CPATH="./?.so" lua5.2 ../bench/collector_loop.lua [ITERATIONS] [SYMBOLS]
-- (600 iterations and 200 symbols by default: y is some 4.6 MB, and takes a few seconds to build)
local m = require "mivex"
local iterations = tonumber(arg[1]) or 600
local symbols = tonumber(arg[2]) or 200

local function status(field)
    local f = io.open("/proc/self/status")
    local text = f:read("*a")
    f:close()
    return tonumber(text:match(field .. ":%s*(%d+) kB"))
end

m.def_basis{"e1", "e2", "e3"}
m.def_sig(function(i, j) return i == j and 1 or 0 end)
local names = {}
for i = 1, symbols do names[i] = "$a" .. i end
local s = "(" .. table.concat(names, " + ") .. ")"
collectgarbage()
local before = m.set_limits{}.held
-- The square of a sum of n symbols: n (n + 1) / 2 terms in the coefficient of e1^e2.
local y = m(s .. "*e1") ^ m(s .. "*e2")
collectgarbage()
local ybytes = m.set_limits{}.held - before
local rssBefore = status("VmRSS")
local t0 = os.clock()
for i = 1, iterations do local t = y + i end
local seconds = os.clock() - t0
print(string.format("y holds %.1f MB; %d iterations: peak RSS %.1f MB (%.1f MB before the loop), %.2f s",
    ybytes / 1e6, iterations, status("VmHWM") / 1024, rssBefore / 1024, seconds))
