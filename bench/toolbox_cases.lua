-- The toolbox's results on seeded random arguments in a diagonal metric, one line per case for the
-- cross-check of bench/compare.sh: "op<TAB>[args]<TAB>result", each multivector an array by blade mask.
-- Usage: lua5.2 bench/toolbox_cases.lua P Q R (R is 0 or 1; a degenerate vector is e0, first).
local m = require "mivex"

local p, q, r = tonumber(arg[1]), tonumber(arg[2]), tonumber(arg[3])
local n = p + q + r
local names, squares = {}, {}
for i = 1, n do
    -- e0 first when there is a degenerate vector, then the positive ones, then the negative ones.
    names[i] = "e" .. (r > 0 and i - 1 or i)
    squares[i] = i <= r and 0 or (i <= r + p and 1 or -1)
end
m.def_basis(names)
m.def_sig(function(i, j) return i == j and squares[i] or 0 end)

local state = 20241222
local function random()
    state = (state * 1103515245 + 12345) % 2147483648
    return state / 2147483648 * 2 - 1
end

local function popcount(mask)
    local c = 0
    while mask > 0 do
        c = c + mask % 2
        mask = math.floor(mask / 2)
    end
    return c
end

-- A multivector with a random coefficient on each blade whose grade `keep` accepts.
local function random_multivector(keep)
    local terms = {}
    for mask = 0, 2 ^ n - 1 do
        if not keep or keep(popcount(mask), mask) then
            local blade = {}
            for i = 1, n do
                if math.floor(mask / 2 ^ (i - 1)) % 2 == 1 then blade[#blade + 1] = names[i] end
            end
            terms[#terms + 1] = string.format("(%.17g)%s", random(), #blade > 0 and "*" .. table.concat(blade, "^") or "")
        end
    end
    return m(table.concat(terms, " + "))
end

local index = {}
for i, name in ipairs(names) do index[name] = i end

-- The coefficients by blade mask, with the sign of sorting each printed blade into basis order.
local function by_mask(x)
    local c = {}
    for mask = 0, 2 ^ n - 1 do c[mask + 1] = 0 end
    for _, entry in ipairs(m.blades(x)) do
        local mask, order = 0, {}
        if entry.blade ~= "1" then
            for name in entry.blade:gmatch("[^%^]+") do
                order[#order + 1] = index[name]
                mask = mask + 2 ^ (index[name] - 1)
            end
        end
        local swaps = 0
        for a = 1, #order do
            for b = a + 1, #order do
                if order[a] > order[b] then swaps = swaps + 1 end
            end
        end
        assert(type(entry.coef) == "number", "a numeric result")
        c[mask + 1] = c[mask + 1] + (swaps % 2 == 1 and -entry.coef or entry.coef)
    end
    local parts = {}
    for i, v in ipairs(c) do parts[i] = string.format("%.17g", v) end
    return "[" .. table.concat(parts, ",") .. "]"
end

local function case(op, f, ...)
    local args = {...}
    local ok, result = pcall(f, ...)
    local texts = {}
    for i, a in ipairs(args) do texts[i] = by_mask(a) end
    print(op .. "\t[" .. table.concat(texts, ",") .. "]\t" .. (ok and by_mask(result) or "null"))
end

local function grade(k) return function(g) return g == k end end
-- Rotation planes: bivectors of three vectors of one sign (the first three that square to +1, else
-- the three that square to -1), the rotors that log handles.
local plane = {}
for i = 1, n do
    local sign = p >= 3 and 1 or -1
    if squares[i] == sign and #plane < 3 then plane[#plane + 1] = i end
end
local function rotation(g, mask)
    if g ~= 2 then return false end
    for i = 1, n do
        local inPlane = i == plane[1] or i == plane[2] or i == plane[3]
        if math.floor(mask / 2 ^ (i - 1)) % 2 == 1 and not inPlane then return false end
    end
    return true
end

for _ = 1, 4 do
    local a, b = random_multivector(), random_multivector()
    for _, op in ipairs{"gp", "op", "lc", "rc", "sp", "comm", "acomm"} do case(op, m[op], a, b) end
    for _, op in ipairs{"involute", "conjugate", "reverse", "even", "odd", "dual", "undual", "norm", "inverse"} do
        case(op, m[op], a)
    end
    case("meet", m.meet, a, b)
    local u, v, w = random_multivector(grade(1)), random_multivector(grade(1)), random_multivector(grade(1))
    case("sandwich", m.sandwich, u, a)
    case("reflect", m.reflect, a, u)
    case("project", m.project, w, u ^ v)
    case("reject", m.reject, w, u ^ v)
    case("normalize", m.normalize, u)
    case("exp", m.exp, random_multivector(grade(2)))
    -- A rotor; a motor in the projective model (a translation along e0) and in the conformal one in
    -- its diagonal basis (ni = e4 + e5).
    local generator = random_multivector(rotation)
    if r > 0 then
        generator = generator + m(string.format("(%.17g)*e0^e1 + (%.17g)*e0^e3", random(), random()))
    elseif p == 4 and q == 1 then
        generator = generator + m(string.format("(%.17g)*e1^(e4 + e5) + (%.17g)*e3^(e4 + e5)", random(), random()))
    end
    case("exp", m.exp, generator)
    local rotor = m.exp(generator)
    case("log", m.log, rotor)
    case("sqrt", m.sqrt, rotor)
end
