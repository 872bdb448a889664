-- The module's products against the table recorded from the engine before its rewrite
-- (tests/data/recorded_products.txt): where all input numbers are short binary fractions, the printed
-- text byte for byte and every numeric coefficient exactly; elsewhere coefficients up to a few units in
-- the last place, and rounding residues may come or go.
local m = require "mivex"

local metrics = {
    euclidean = {{"e1", "e2", "e3", "e4"}, function(i, j) return i == j and 1 or 0 end},
    minkowski = {{"e1", "e2", "e3", "e4"}, function(i, j) return i ~= j and 0 or (i == 4 and -1 or 1) end},
    conformal = {{"e1", "e2", "e3", "no", "ni"}, function(i, j)
        if i <= 3 then return i == j and 1 or 0 end
        if i ~= j and i >= 4 and j >= 4 then return -1 end
        return 0
    end},
    oblique = {{"e1", "e2", "e3"}, function(i, j) return i == j and 1 or 0.5 end},
    degenerate = {{"e0", "e1", "e2", "e3"}, function(i, j) return (i == j and i > 1) and 1 or 0 end},
}

local function split(line, separator)
    local fields, at = {}, 1
    while true do
        local s, e = line:find(separator, at, true)
        if not s then fields[#fields + 1] = line:sub(at) return fields end
        fields[#fields + 1] = line:sub(at, s - 1)
        at = e + 1
    end
end

local function short_binary_fraction(x)
    if x == 0 then return true end
    local mantissa, exponent = math.frexp(x)
    local scaled = mantissa * 2 ^ 24
    return math.abs(exponent) < 64 and scaled == math.floor(scaled)
end

local function all_exact(...)
    for _, text in ipairs({...}) do
        for number in (" " .. text):gmatch("[^%w]([%d][%d%.]*)") do
            if not short_binary_fraction(tonumber(number)) then return false end
        end
    end
    return true
end

local function close(a, b)
    if a == b then return true end
    local scale = math.max(1, math.abs(a), math.abs(b))
    return math.abs(a - b) <= 16 * 2.220446049250313e-16 * scale
end

local operations = {
    gp = function(x, y) return m.gp(m(x), m(y)) end,
    op = function(x, y) return m.op(m(x), m(y)) end,
    ip = function(x, y) return m.ip(m(x), m(y)) end,
    lc = function(x, y) return m.lc(m(x), m(y)) end,
    rc = function(x, y) return m.rc(m(x), m(y)) end,
    sp = function(x, y) return m.sp(m(x), m(y)) end,
    sum = function(x, y) return m(x) + m(y) end,
    dif = function(x, y) return m(x) - m(y) end,
    grade = function(x, y) return m.get_grade_part(m(x), tonumber(y)) end,
    rev = function(x) return m.reverse(m(x)) end,
}

local function read_table()
    local file = assert(io.open("../data/recorded_products.txt", "r"))
    local rows = {}
    for line in file:lines() do
        if line ~= "" and line:sub(1, 1) ~= "#" then rows[#rows + 1] = split(line, "\t") end
    end
    file:close()
    return rows
end

describe("recorded products", function()
    it("print and hold the recorded coefficients in every metric", function()
        local rows = read_table()
        check_true(#rows > 1000, "the table has its rows")
        local current, checked, seen = nil, 0, {}
        for _, row in ipairs(rows) do
            local metric, operation, x, y, printed, structure = unpack(row)
            if metric ~= current then
                m.def_basis(metrics[metric][1])
                m.def_sig(metrics[metric][2])
                current = metric
                seen[metric] = true
            end
            local where = metric .. " " .. operation .. " (" .. x .. ") (" .. y .. ")"
            local r = operations[operation](x, y)
            local exact = all_exact(x, y)
            -- Rounding may move a printed number across a rounding boundary: where the inputs are not
            -- exact, the coefficients are the record to match.
            if exact then check_equal(printed, tostring(r), where) end
            local blades = structure == "" and {} or split(structure, ";")
            local largest = 0
            for _, blade in ipairs(blades) do
                local c = tonumber(blade:match("=(.*)$"))
                if c then largest = math.max(largest, math.abs(c)) end
            end
            local residue = 64 * 2.220446049250313e-16 * largest
            for _, blade in ipairs(blades) do
                local names, coefficient = blade:match("^([^=]*)=(.*)$")
                if coefficient:sub(1, 1) ~= "{" then
                    local recorded = tonumber(coefficient)
                    local now = m.to_number(m.coef(r, names == "" and "1" or names))
                    local what = where .. " coefficient of " .. names
                    if exact then
                        check_equal(recorded, now, what)
                    elseif math.abs(recorded) <= residue then
                        -- a rounding residue: another order of summation may leave it or not
                        check_true(math.abs(now) <= residue, what .. string.format(": %.17g now", now))
                    else
                        check_true(close(recorded, now),
                            what .. string.format(": %.17g recorded, %.17g now", recorded, now))
                    end
                    checked = checked + 1
                end
            end
        end
        for name in pairs(metrics) do check_true(seen[name], "rows of the " .. name .. " metric") end
        check_true(checked > 3000, "numeric coefficients checked")
    end)
    it("keep today's results where the table of inner products is not symmetric", function()
        -- e1.e2 = 0.5 but e2.e1 = 0.25: the rewriting leaves the difference in a reverse; recorded
        -- from the engine before its rewrite.
        m.def_basis{"e1", "e2", "e3"}
        m.def_sig(function(i, j)
            if i == j then return 1 end
            if i == 1 and j == 2 then return 0.5 end
            if i == 2 and j == 1 then return 0.25 end
            return 0
        end)
        local cases = {
            {"e1^e2", "-0.25 + -e1^e2", "-0.88 + -0.25*e1^e2"},
            {"2 + e1^e2 + 3*e1^e2^e3", "1.75 + -e1^e2 + -3.00*e1^e2^e3 + -0.75*e3",
             "-4.75 + 1.50*e1^e2 + 10.50*e1^e2^e3 + -5.25*e3"},
            {"e1 + e2^e3", "e1 + -e2^e3", "2.00*e1^e2^e3 + 0.25*e3"},
        }
        for _, c in ipairs(cases) do
            check_equal(c[2], tostring(m.reverse(m(c[1]))), "reverse of " .. c[1])
            check_equal(c[3], tostring(m.gp(m(c[1]), m(c[1]))), "square of " .. c[1])
        end
    end)
    it("keep today's inner, outer and left-contraction products where the table is not symmetric", function()
        -- e1.e2 = 0.5 but e2.e1 = 0.25, e2.e3 = -2 but e3.e2 = 0: an inner product reads each pair in
        -- the order it contracts; recorded from the engine before the numeric inner product. Rows:
        -- x, y, ip, op, lc.
        m.def_basis{"e1", "e2", "e3"}
        m.def_sig(function(i, j)
            if i == j then return 1 end
            if i == 1 and j == 2 then return 0.5 end
            if i == 2 and j == 1 then return 0.25 end
            if i == 2 and j == 3 then return -2 end
            return 0
        end)
        local rows = {
            {"e1^e2", "e1^e2", "-0.88", "0", "-0.88"},
            {"e1^e2", "2 + e1^e2 + 3*e1^e2^e3", "-0.88 + 3.00*e1 + 2.00*e1^e2 + -6.00*e2 + -2.62*e3", "2.00*e1^e2", "-0.88 + 3.00*e1 + -6.00*e2 + -2.62*e3"},
            {"e1^e2", "e1 + e2^e3", "1.00 + 0.50*e1 + -e2", "0", "1.00"},
            {"e1^e2", "e2 + 0.5*e1 + -1*e3", "1.25*e1 + -0.75*e2", "-e1^e2^e3", "0"},
            {"e1^e2", "e1^e2^e3", "e1 + -2.00*e2 + -0.88*e3", "0", "e1 + -2.00*e2 + -0.88*e3"},
            {"2 + e1^e2 + 3*e1^e2^e3", "e1^e2", "-0.88 + 3.00*e1 + 2.00*e1^e2 + -6.00*e2 + -2.62*e3", "2.00*e1^e2", "-0.88 + 2.00*e1^e2"},
            {"2 + e1^e2 + 3*e1^e2^e3", "2 + e1^e2 + 3*e1^e2^e3", "-4.75 + 6.00*e1 + 4.00*e1^e2 + 12.00*e1^e2^e3 + -12.00*e2 + -5.25*e3", "4.00 + 4.00*e1^e2 + 12.00*e1^e2^e3", "-40.75 + 3.00*e1 + 2.00*e1^e2 + 6.00*e1^e2^e3 + -6.00*e2 + -2.62*e3"},
            {"2 + e1^e2 + 3*e1^e2^e3", "e1 + e2^e3", "1.00 + -0.50*e1 + -1.50*e1^e3 + -0.25*e2 + 5.00*e2^e3", "2.00*e1 + 2.00*e2^e3", "1.00 + 2.00*e1 + 2.00*e2^e3"},
            {"2 + e1^e2 + 3*e1^e2^e3", "e2 + 0.5*e1 + -1*e3", "2.25*e1 + -9.00*e1^e2 + -3.75*e1^e3 + 1.25*e2 + 2.25*e2^e3 + -2.00*e3", "e1 + -e1^e2^e3 + 2.00*e2 + -2.00*e3", "e1 + 2.00*e2 + -2.00*e3"},
            {"2 + e1^e2 + 3*e1^e2^e3", "e1^e2^e3", "-2.62 + e1 + 2.00*e1^e2^e3 + -2.00*e2 + -0.88*e3", "2.00*e1^e2^e3", "-14.62 + e1 + 2.00*e1^e2^e3 + -2.00*e2 + -0.88*e3"},
            {"e1 + e2^e3", "e1^e2", "-0.50*e1 + e2", "0", "-0.50*e1 + e2"},
            {"e1 + e2^e3", "2 + e1^e2 + 3*e1^e2^e3", "-1.50*e1 + -1.50*e1^e3 + 1.75*e2 + 5.00*e2^e3", "2.00*e1 + 2.00*e2^e3", "-15.50*e1 + -1.50*e1^e3 + 1.75*e2 + 3.00*e2^e3 + -1.50*e3"},
            {"e1 + e2^e3", "e1 + e2^e3", "0", "2.00*e1^e2^e3", "-4.00 + 0.50*e3"},
            {"e1 + e2^e3", "e2 + 0.5*e1 + -1*e3", "1.00 + -3.00*e2 + -1.25*e3", "e1^e2 + 0.50*e1^e2^e3 + -e1^e3", "1.00"},
            {"e1 + e2^e3", "e1^e2^e3", "-e1 + -0.50*e1^e3 + 0.25*e2 + e2^e3", "0", "-5.00*e1 + -0.50*e1^e3 + 0.25*e2 + e2^e3 + -0.50*e3"},
            {"e2 + 0.5*e1 + -1*e3", "e1^e2", "-1.25*e1 + 0.75*e2", "-e1^e2^e3", "-1.25*e1 + 0.75*e2"},
            {"e2 + 0.5*e1 + -1*e3", "2 + e1^e2 + 3*e1^e2^e3", "-0.25*e1 + -9.00*e1^e2 + -3.75*e1^e3 + 2.75*e2 + 2.25*e2^e3 + -2.00*e3", "e1 + -e1^e2^e3 + 2.00*e2 + -2.00*e3", "-1.25*e1 + -9.00*e1^e2 + 2.25*e1^e3 + 0.75*e2 + 2.25*e2^e3"},
            {"e2 + 0.5*e1 + -1*e3", "e1 + e2^e3", "0.75 + 3.00*e2 + 1.25*e3", "-e1^e2 + 0.50*e1^e2^e3 + e1^e3", "0.75 + 3.00*e2 + -0.75*e3"},
            {"e2 + 0.5*e1 + -1*e3", "e2 + 0.5*e1 + -1*e3", "4.62", "0", "4.62"},
            {"e2 + 0.5*e1 + -1*e3", "e1^e2^e3", "-3.00*e1^e2 + -1.25*e1^e3 + 0.75*e2^e3", "0", "-3.00*e1^e2 + 0.75*e1^e3 + 0.75*e2^e3"},
            {"e1^e2^e3", "e1^e2", "e1 + -2.00*e2 + -0.88*e3", "0", "0"},
            {"e1^e2^e3", "2 + e1^e2 + 3*e1^e2^e3", "-2.62 + e1 + 2.00*e1^e2^e3 + -2.00*e2 + -0.88*e3", "2.00*e1^e2^e3", "-14.62"},
            {"e1^e2^e3", "e1 + e2^e3", "-e1 + -0.50*e1^e3 + 0.25*e2 + e2^e3", "0", "0"},
            {"e1^e2^e3", "e2 + 0.5*e1 + -1*e3", "-3.00*e1^e2 + -1.25*e1^e3 + 0.75*e2^e3", "0", "0"},
            {"e1^e2^e3", "e1^e2^e3", "-0.88", "0", "-4.88"},
        }
        for _, r in ipairs(rows) do
            local x, y = m(r[1]), m(r[2])
            local where = "(" .. r[1] .. ") (" .. r[2] .. ")"
            check_equal(r[3], tostring(m.ip(x, y)), "ip " .. where)
            check_equal(r[4], tostring(m.op(x, y)), "op " .. where)
            check_equal(r[5], tostring(m.lc(x, y)), "lc " .. where)
        end
    end)
end)
