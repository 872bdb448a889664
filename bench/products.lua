-- Timings of the product table through the module: `lua5.2 bench/products.lua` runs every case in a
-- process of its own and prints time per operation, a check value and the peak RSS; a case name runs one.
-- The module is found through LUA_CPATH (default: build-bench/?.so). Measures only.
package.cpath = (os.getenv("LUA_CPATH") or "build-bench/?.so") .. ";" .. package.cpath
local m = require "mivex"

-- The coefficient of the k-th blade (0-based): the same short binary fractions as bench/product_bench.cpp
-- and bench/compare.sh.
local function coefficient(k, salt)
    local c = ((k + 1) * 37 + salt * 11) % 23 - 11
    if c == 0 then c = 1 end
    return c / 4
end

local function names(n)
    local width = n >= 1000 and 4 or n >= 100 and 3 or n >= 10 and 2 or 1
    local list = {}
    for i = 1, n do list[i] = string.format("e%0" .. width .. "d", i) end
    return list
end

local function define(list, inner)
    m.def_basis(list)
    m.def_sig(inner)
end

local function orthonormal(i, j) return i == j and 1 or 0 end
local function cl41(i, j) return i ~= j and 0 or (i == 5 and -1 or 1) end
local function conformal(i, j)
    if i <= 3 or j <= 3 then return i == j and 1 or 0 end
    return i ~= j and -1 or 0
end
local function oblique(i, j) return i == j and 1 or 0.5 end

local function blade_text(list, mask)
    local parts = {}
    for v = 1, #list do
        if mask % 2 ^ v >= 2 ^ (v - 1) then parts[#parts + 1] = list[v] end
    end
    return #parts == 0 and "1" or table.concat(parts, "^")
end

-- Every blade of the basis once: numeric coefficients, or a variable per blade ("$a0", ...).
local function full_text(list, salt, symbolic)
    local terms = {}
    for mask = 0, 2 ^ #list - 1 do
        local c = symbolic and ("$" .. (salt == 0 and "a" or "b") .. mask) or string.format("%.17g", coefficient(mask, salt))
        terms[#terms + 1] = c .. "*" .. blade_text(list, mask)
    end
    return table.concat(terms, " + ")
end

-- The scalar part and the sum of the absolute values of the numeric coefficients.
local function check(r, list)
    local scalar = m.to_number(m.coef(r, "1"))
    local total = 0
    if #list <= 16 then
        for mask = 0, 2 ^ #list - 1 do
            local ok, c = pcall(function() return m.to_number(m.coef(r, blade_text(list, mask))) end)
            if ok then total = total + math.abs(c) end
        end
    end
    return string.format("scalar %.17g, sum of |c| %.17g", scalar, total)
end

-- Repeats f until half a second has passed (at least once); gives the seconds per call.
local function time(f, once)
    local count, start = 0, os.clock()
    repeat
        f()
        count = count + 1
    until once or os.clock() - start >= 0.5
    return (os.clock() - start) / count
end

local cases = {}
local order = {}
local function case(name, body) cases[name] = body order[#order + 1] = name end

local function product_case(n, inner, symbolic, square, operation)
    local product = m[operation or "gp"]
    return function()
        local list = names(n)
        if n == 5 and inner == conformal then list = {"e1", "e2", "e3", "no", "ni"} end
        define(list, inner)
        local x = m(full_text(list, 0, symbolic))
        local y = square and x or m(full_text(list, 1, symbolic))
        local r
        local t = time(function() r = product(x, y) end, square)
        return t, symbolic and "" or check(r, list)
    end
end

case("gp_euclidean3", product_case(3, orthonormal, false, false))
case("gp_cl41", product_case(5, cl41, false, false))
case("gp_conformal", product_case(5, conformal, false, false))
case("gp_symbolic3", product_case(3, orthonormal, true, false))
case("op_euclidean3", product_case(3, orthonormal, false, false, "op"))
case("ip_euclidean3", product_case(3, orthonormal, false, false, "ip"))
case("op_conformal", product_case(5, conformal, false, false, "op"))
case("ip_conformal", product_case(5, conformal, false, false, "ip"))
case("square_euclidean9", product_case(9, orthonormal, false, true))
case("square_oblique7", product_case(7, oblique, false, true))
case("square_vector200", function()
    local list = names(200)
    define(list, orthonormal)
    local terms = {}
    for i = 1, 200 do terms[i] = string.format("%.17g", coefficient(i - 1, 0)) .. "*" .. list[i] end
    local x = m(table.concat(terms, " + "))
    local r
    local t = time(function() r = m.gp(x, x) end, true)
    return t, check(r, {})
end)
case("ip_wide71", function()
    -- A scalar, every vector of 71 (more than a bit set holds) and the bivectors of neighbours, as in
    -- bench/product_bench.cpp, its inner product with itself in an orthonormal basis.
    local list = names(71)
    define(list, orthonormal)
    local k, terms = 0, {}
    local function add(blade)
        terms[#terms + 1] = string.format("%.17g", coefficient(k, 0)) .. "*" .. blade
        k = k + 1
    end
    add("1")
    for i = 1, 71 do add(list[i]) end
    for i = 1, 70 do add(list[i] .. "^" .. list[i + 1]) end
    local x = m(table.concat(terms, " + "))
    local r
    local t = time(function() r = m.ip(x, x) end)
    return t, check(r, {})
end)
case("sum5000_text", function()
    local list = names(5000)
    m.def_basis(list)
    local text = table.concat(list, " + ")
    local r
    local t = time(function() r = m(text) end, true)
    return t, "coefficient of e5000 " .. m.to_number(m.coef(r, "e5000"))
end)
-- 5000 basis vectors added (or subtracted) one at a time from Lua, each step a new handle.
local function additions_case(step)
    return function()
        local list = names(5000)
        m.def_basis(list)
        local vectors = {}
        for i = 1, 5000 do vectors[i] = m(list[i]) end
        local r
        local t = time(function()
            r = m(0)
            for i = 1, 5000 do r = step(r, vectors[i]) end
        end, true)
        return t, "coefficient of e5000 " .. m.to_number(m.coef(r, "e5000"))
    end
end
case("sum5000_lua", additions_case(function(s, v) return s + v end))
case("dif5000_lua", additions_case(function(s, v) return s - v end))
case("dif5000_handles", function()
    local list = names(5000)
    m.def_basis(list)
    local a, b = m(0), m(0)
    for i = 1, 5000 do
        a = a + m(string.format("%.17g", coefficient(i - 1, 0)) .. "*" .. list[i])
        b = b + m(string.format("%.17g", coefficient(i - 1, 1)) .. "*" .. list[i])
    end
    local r
    local t = time(function() r = a - b end)
    return t, "coefficient of e5000 " .. m.to_number(m.coef(r, "e5000"))
end)
case("text8", function()
    define({"e1", "e2", "e3"}, orthonormal)
    local text = "2 + 3*e1 + -1*e2 + 0.5*e3 + 2*e1^e2 + -3*e1^e3 + e2^e3 + 4*e1^e2^e3"
    local r
    local t = time(function() r = m(text) end)
    return t, "scalar " .. m.to_number(m.coef(r, "1"))
end)

local function peak_rss()
    local file = io.open("/proc/self/status", "r")
    if not file then return "?" end
    local text = file:read("*a")
    file:close()
    return (text:match("VmHWM:%s*(%d+ kB)") or "?")
end

local function units(seconds)
    if seconds >= 1 then return string.format("%.3g s", seconds) end
    if seconds >= 1e-3 then return string.format("%.3g ms", seconds * 1e3) end
    return string.format("%.3g us", seconds * 1e6)
end

local wanted = arg and arg[1]
if wanted then
    local body = assert(cases[wanted], "no case " .. wanted)
    local t, value = body()
    print(string.format("%-18s %12s  peak RSS %-10s  %s", wanted, units(t), peak_rss(), value))
else
    local self = arg and arg[0] or "bench/products.lua"
    for _, name in ipairs(order) do
        local pipe = io.popen("lua5.2 " .. self .. " " .. name)
        io.write(pipe:read("*a"))
        pipe:close()
    end
end
