-- An independent Clifford algebra in plain Lua for checking the module's numbers: multivectors are
-- tables from bit sets of an orthogonal basis f to doubles. A general symmetric metric G on the named
-- vectors e is diagonalised (Jacobi rotations): f_k = sum_i Q[i][k] e_i, so e_i = sum_k Q[i][k] f_k.
local R = {}
R.__index = R

-- Under LuaJIT's compiler the bit loops below now and then never end (about one run in twenty, with
-- the same inputs; interpreted, never): the reference runs interpreted there.
if jit then jit.off() end

local function bit_count(x)
    local c = 0
    while x > 0 do
        c = c + x % 2
        x = math.floor(x / 2)
    end
    return c
end

local function band(a, b)
    local r, bit = 0, 1
    while a > 0 and b > 0 do
        if a % 2 == 1 and b % 2 == 1 then r = r + bit end
        a, b, bit = math.floor(a / 2), math.floor(b / 2), bit * 2
    end
    return r
end

local function bxor(a, b)
    local r, bit = 0, 1
    while a > 0 or b > 0 do
        if a % 2 ~= b % 2 then r = r + bit end
        a, b, bit = math.floor(a / 2), math.floor(b / 2), bit * 2
    end
    return r
end

-- The sign of reordering the product of basis blades a and b into ascending order.
local function reorder_sign(a, b)
    local swaps = 0
    a = math.floor(a / 2)
    while a > 0 do
        swaps = swaps + bit_count(band(a, b))
        a = math.floor(a / 2)
    end
    return swaps % 2 == 0 and 1 or -1
end
R.bit_count, R.band, R.reorder_sign = bit_count, band, reorder_sign

-- Symmetric eigen-decomposition by cyclic Jacobi rotations: G = Q diag(d) Q^T.
local function jacobi(G)
    local n = #G
    local A, Q = {}, {}
    for i = 1, n do
        A[i], Q[i] = {}, {}
        for j = 1, n do
            A[i][j] = G[i][j]
            Q[i][j] = i == j and 1 or 0
        end
    end
    for _ = 1, 100 do
        local off = 0
        for i = 1, n do for j = i + 1, n do off = off + A[i][j] ^ 2 end end
        if off < 1e-30 then break end
        for p = 1, n do
            for q = p + 1, n do
                if math.abs(A[p][q]) > 1e-300 then
                    local theta = (A[q][q] - A[p][p]) / (2 * A[p][q])
                    local t = (theta >= 0 and 1 or -1) / (math.abs(theta) + math.sqrt(theta * theta + 1))
                    local c = 1 / math.sqrt(t * t + 1)
                    local s = t * c
                    for k = 1, n do
                        local akp, akq = A[k][p], A[k][q]
                        A[k][p], A[k][q] = c * akp - s * akq, s * akp + c * akq
                    end
                    for k = 1, n do
                        local apk, aqk = A[p][k], A[q][k]
                        A[p][k], A[q][k] = c * apk - s * aqk, s * apk + c * aqk
                    end
                    for k = 1, n do
                        local qkp, qkq = Q[k][p], Q[k][q]
                        Q[k][p], Q[k][q] = c * qkp - s * qkq, s * qkp + c * qkq
                    end
                end
            end
        end
    end
    local d = {}
    for i = 1, n do d[i] = math.abs(A[i][i]) < 1e-14 and 0 or A[i][i] end
    return Q, d
end

-- names: the vector names in order; G: their inner products.
function R.new(names, G)
    local self = setmetatable({names = names, n = #names, index = {}}, R)
    for i, name in ipairs(names) do self.index[name] = i end
    self.Q, self.d = jacobi(G)
    return self
end

function R:scalar(x) return {[0] = x} end

function R:add(a, b, sb)
    local r = {}
    for k, v in pairs(a) do r[k] = v end
    for k, v in pairs(b) do r[k] = (r[k] or 0) + (sb or 1) * v end
    return r
end

function R:scale(a, s)
    local r = {}
    for k, v in pairs(a) do r[k] = v * s end
    return r
end

function R:gp(a, b)
    local r = {}
    for ka, va in pairs(a) do
        for kb, vb in pairs(b) do
            local common, s = band(ka, kb), reorder_sign(ka, kb)
            local bit, i = 1, 1
            while bit <= common do
                if band(common, bit) ~= 0 then s = s * self.d[i] end
                bit, i = bit * 2, i + 1
            end
            if s ~= 0 then
                local k = bxor(ka, kb)
                r[k] = (r[k] or 0) + s * va * vb
            end
        end
    end
    return r
end

function R:op(a, b)
    local r = {}
    for ka, va in pairs(a) do
        for kb, vb in pairs(b) do
            if band(ka, kb) == 0 then
                local k = ka + kb
                r[k] = (r[k] or 0) + reorder_sign(ka, kb) * va * vb
            end
        end
    end
    return r
end

function R:grade(a, g)
    local r = {}
    for k, v in pairs(a) do if bit_count(k) == g then r[k] = v end end
    return r
end

local function graded_sign(a, f)
    local r = {}
    for k, v in pairs(a) do r[k] = f(bit_count(k)) * v end
    return r
end

function R:reverse(a) return graded_sign(a, function(k) return (k * (k - 1) / 2) % 2 == 0 and 1 or -1 end) end
function R:involute(a) return graded_sign(a, function(k) return k % 2 == 0 and 1 or -1 end) end
function R:conjugate(a) return self:reverse(self:involute(a)) end

-- Contractions by their definition on orthogonal basis blades.
function R:lc(a, b)
    local r = {}
    for ka, va in pairs(a) do
        for kb, vb in pairs(b) do
            if band(ka, kb) == ka then
                local p = self:gp({[ka] = va}, {[kb] = vb})
                for k, v in pairs(p) do r[k] = (r[k] or 0) + v end
            end
        end
    end
    return r
end

function R:rc(a, b)
    local r = {}
    for ka, va in pairs(a) do
        for kb, vb in pairs(b) do
            if band(ka, kb) == kb then
                local p = self:gp({[ka] = va}, {[kb] = vb})
                for k, v in pairs(p) do r[k] = (r[k] or 0) + v end
            end
        end
    end
    return r
end

-- The vector e_i in the f basis.
function R:e(i)
    local r = {}
    for k = 1, self.n do
        if self.Q[i][k] ~= 0 then r[2 ^ (k - 1)] = self.Q[i][k] end
    end
    return r
end

-- From the module's blades(): blade texts of names joined by "^", "1" for the scalar.
function R:from_blades(list)
    local r = {}
    for _, entry in ipairs(list) do
        assert(type(entry.coef) == "number", "numeric coefficients only")
        local term = self:scalar(entry.coef)
        if entry.blade ~= "1" then
            for name in entry.blade:gmatch("[^%^]+") do
                term = self:op(term, self:e(assert(self.index[name], name)))
            end
        end
        r = self:add(r, term)
    end
    return r
end

-- The pseudoscalar e_1 ^ ... ^ e_n.
function R:pseudoscalar()
    local r = self:scalar(1)
    for i = 1, self.n do r = self:op(r, self:e(i)) end
    return r
end

-- The inverse of a multivector whose product with its reverse is a nonzero scalar.
function R:versor_inverse(a)
    local rev = self:reverse(a)
    local s = self:gp(a, rev)
    return self:scale(rev, 1 / s[0])
end

-- exp by a Taylor series after scaling down, squared back.
function R:exp(a)
    local size = 0
    for _, v in pairs(a) do size = size + math.abs(v) end
    local halvings = 0
    while size > 0.5 do size, halvings = size / 2, halvings + 1 end
    local z = self:scale(a, 2 ^ -halvings)
    local sum, term = self:scalar(1), self:scalar(1)
    for n = 1, 40 do
        term = self:scale(self:gp(term, z), 1 / n)
        sum = self:add(sum, term)
    end
    for _ = 1, halvings do sum = self:gp(sum, sum) end
    return sum
end

function R:largest(a)
    local m = 0
    for _, v in pairs(a) do m = math.max(m, math.abs(v)) end
    return m
end

function R:distance(a, b)
    return self:largest(self:add(a, b, -1))
end

-- A deterministic generator, so a failure names its seed.
function R.generator(seed)
    local state = seed
    return function()
        state = (state * 1103515245 + 12345) % 2147483648
        return state / 2147483648 * 2 - 1
    end
end

return R
