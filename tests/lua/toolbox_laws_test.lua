-- Laws of the toolbox on seeded random multivectors in five kinds of metric (Euclidean, Minkowski,
-- conformal with no.ni = -1, oblique, degenerate), and its numbers checked against the plain-Lua
-- Clifford algebra of clifford_reference.lua through a change of basis.
local m = require "mivex"
local Reference = require "clifford_reference"

-- Each metric: names, inner products, and whether its pseudoscalar squares to 0.
local metrics = {
    {name = "Euclidean", names = {"e1", "e2", "e3", "e4"},
     G = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {name = "Minkowski", names = {"e0", "e1", "e2", "e3"},
     G = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}}},
    {name = "conformal", names = {"e1", "e2", "e3", "no", "ni"},
     G = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, -1}, {0, 0, 0, -1, 0}}},
    {name = "oblique", names = {"a", "b", "c"},
     G = {{2, 0.5, 0}, {0.5, 1, 0.25}, {0, 0.25, -1.5}}},
    {name = "degenerate", names = {"e0", "e1", "e2", "e3"}, degenerate = true,
     G = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
}

local function define(metric)
    m.def_basis(metric.names)
    m.def_sig(metric.G)
    return Reference.new(metric.names, metric.G)
end

-- A random multivector text over the basis: each basis blade present with probability `density`.
local function random_text(metric, random, density, grade)
    local terms = {}
    local n = #metric.names
    for mask = 0, 2 ^ n - 1 do
        local names = {}
        for i = 1, n do
            if math.floor(mask / 2 ^ (i - 1)) % 2 == 1 then names[#names + 1] = metric.names[i] end
        end
        if (not grade or #names == grade) and (random() + 1) / 2 < density then
            local blade = #names > 0 and ("*" .. table.concat(names, "^")) or ""
            terms[#terms + 1] = string.format("(%.17f)%s", random(), blade)
        end
    end
    if #terms == 0 then return "0" end
    return table.concat(terms, " + ")
end

local function close(reference, x, expected, tolerance, what)
    local got = reference:from_blades(m.blades(x))
    local d = reference:distance(got, expected)
    if not (d <= tolerance) then
        error(string.format("%s: off by %g (got %s)", what, d, tostring(x)), 2)
    end
end

local function near(a, b, tolerance, what)
    local d = m.blades(m.sub(a, b))
    local largest = 0
    for _, entry in ipairs(d) do largest = math.max(largest, math.abs(entry.coef)) end
    if not (largest <= tolerance) then
        error(string.format("%s: off by %g (%s against %s)", what, largest, tostring(a), tostring(b)), 2)
    end
end

local seeds = {11, 2024, 777}

describe("the toolbox against the reference algebra", function()
    for _, metric in ipairs(metrics) do
        it("agrees on products, contractions and involutions in the " .. metric.name .. " metric", function()
            local reference = define(metric)
            for _, seed in ipairs(seeds) do
                local random = Reference.generator(seed)
                for round = 1, 3 do
                    local what = metric.name .. " seed " .. seed .. " round " .. round
                    local a, b = m(random_text(metric, random, 0.5)), m(random_text(metric, random, 0.5))
                    local ra, rb = reference:from_blades(m.blades(a)), reference:from_blades(m.blades(b))
                    close(reference, a * b, reference:gp(ra, rb), 1e-12, what .. " gp")
                    close(reference, a ^ b, reference:op(ra, rb), 1e-12, what .. " op")
                    close(reference, m.lc(a, b), reference:lc(ra, rb), 1e-12, what .. " lc")
                    close(reference, m.rc(a, b), reference:rc(ra, rb), 1e-12, what .. " rc")
                    close(reference, m.sp(a, b), reference:grade(reference:gp(ra, rb), 0), 1e-12, what .. " sp")
                    local ab, ba = reference:gp(ra, rb), reference:gp(rb, ra)
                    close(reference, m.comm(a, b), reference:scale(reference:add(ab, ba, -1), 0.5), 1e-12,
                        what .. " comm")
                    close(reference, m.acomm(a, b), reference:scale(reference:add(ab, ba), 0.5), 1e-12,
                        what .. " acomm")
                    close(reference, m.involute(a), reference:involute(ra), 1e-12, what .. " involute")
                    close(reference, m.conjugate(a), reference:conjugate(ra), 1e-12, what .. " conjugate")
                    close(reference, a:reverse(), reference:reverse(ra), 1e-12, what .. " reverse")
                    check_true(m.even(a) + m.odd(a) == a, what .. " even + odd")
                    check_true(m.involute(m.involute(a)) == a, what .. " involute twice")
                end
            end
        end)

        it("undoes the dual exactly and matches x I^-1 in the " .. metric.name .. " metric", function()
            local reference = define(metric)
            local I = reference:pseudoscalar()
            local random = Reference.generator(5)
            for round = 1, 6 do
                local x = m(random_text(metric, random, 0.6))
                local what = metric.name .. " round " .. round
                if metric.name == "oblique" then
                    near(m.undual(m.dual(x)), x, 1e-12, what .. " undual(dual(x))")
                else
                    check_true(m.undual(m.dual(x)) == x, what .. " undual(dual(x)) == x")
                    check_true(m.dual(m.undual(x)) == x, what .. " dual(undual(x)) == x")
                end
                local rx = reference:from_blades(m.blades(x))
                if metric.degenerate then
                    -- The complement: every basis blade times its dual is the pseudoscalar.
                    for _, entry in ipairs(m.blades(x)) do
                        local blade = m.from_blades{{blade = entry.blade, coef = 1}}
                        local wedge = m.op(blade, m.dual(blade))
                        check_true(wedge == m.from_blades{{blade = table.concat(metric.names, "^"), coef = 1}},
                            what .. " " .. entry.blade .. " ^ dual is I")
                    end
                else
                    close(reference, m.dual(x), reference:gp(rx, reference:versor_inverse(I)), 1e-12,
                        what .. " dual")
                end
            end
        end)

        it("keeps projections idempotent and splits a vector in the " .. metric.name .. " metric", function()
            local reference = define(metric)
            local random = Reference.generator(99)
            local done = 0
            for round = 1, 8 do
                local u = m(random_text(metric, random, 1, 1))
                local v = m(random_text(metric, random, 1, 1))
                local B = u ^ v
                local a = m(random_text(metric, random, 1, 1))
                local ok, p = pcall(m.project, a, B)
                if ok then
                    done = done + 1
                    local what = metric.name .. " round " .. round
                    check_equal("1", table.concat(m.grades(p), ","), what .. " a vector projects to a vector")
                    near(m.project(p, B), p, 1e-9, what .. " project twice")
                    near(p + m.reject(a, B), a, 1e-12, what .. " projection plus rejection")
                    near(m.op(m.reject(a, B), B) , m.op(a, B), 1e-9, what .. " rejection keeps a ^ B")
                    -- The reference: (a . B) B^-1 for a blade B.
                    local rB = reference:from_blades(m.blades(B))
                    local ra = reference:from_blades(m.blades(a))
                    close(reference, p, reference:gp(reference:lc(ra, rB), reference:versor_inverse(rB)), 1e-9,
                        what .. " projection")
                else
                    check_equal("The function \"project\" encountered a singular multi-vector.", strip_position(p))
                end
            end
            if not metric.degenerate then check_true(done >= 6, metric.name .. ": projections made " .. done) end
        end)

        it("exponentiates bivectors into rotors in the " .. metric.name .. " metric", function()
            local reference = define(metric)
            local random = Reference.generator(31)
            for round = 1, 4 do
                local text = random_text(metric, random, 0.8, 2)
                local B = m(text)
                local Rm = m.exp(B)
                local what = metric.name .. " round " .. round .. " exp(" .. text .. ")"
                close(reference, Rm, reference:exp(reference:from_blades(m.blades(B))), 1e-11, what)
                near(Rm * Rm:reverse(), m(1), 1e-11, what .. " R R~ = 1")
            end
        end)

        it("meets two hyperplanes in the blade they share in the " .. metric.name .. " metric", function()
            define(metric)
            local random = Reference.generator(63)
            local n = #metric.names
            for round = 1, 4 do
                -- C = c_1 ^ ... ^ c_(n-2); the hyperplanes C ^ u and C ^ v meet in a multiple of C.
                local factors, C = {}, m(1)
                for i = 1, n - 2 do
                    factors[i] = m(random_text(metric, random, 1, 1))
                    C = C ^ factors[i]
                end
                local u, v = m(random_text(metric, random, 1, 1)), m(random_text(metric, random, 1, 1))
                local L = m.meet(C ^ u, C ^ v)
                local what = metric.name .. " round " .. round
                local size = 0
                for _, entry in ipairs(m.blades(L)) do size = math.max(size, math.abs(entry.coef)) end
                check_true(size > 1e-6, what .. " the meet is not zero: " .. tostring(L))
                check_equal(tostring(n - 2), table.concat(m.grades(m.chop(L, 1e-12 * size)), ","), what .. " grade")
                for i, c in ipairs(factors) do near(L ^ c, m(0), 1e-12 * size, what .. " L ^ c" .. i .. " = 0") end
                check_true(m.from_blades(m.blades(L)) == L, what .. " from_blades(blades(L)) == L")
            end
        end)
    end
end)

-- A random multivector (or a vector, grade 1) whose coefficients are eighths from -4 to 4: binary
-- fractions, whose products with a metric of binary fractions are exact.
local function random_eighths(names, random, grade)
    local terms = {}
    for mask = 0, 2 ^ #names - 1 do
        local blade = {}
        for i = 1, #names do
            if math.floor(mask / 2 ^ (i - 1)) % 2 == 1 then blade[#blade + 1] = names[i] end
        end
        if not grade or #blade == grade then
            local coefficient = math.floor(random() * 32 + 0.5) / 8
            terms[#terms + 1] = string.format("(%g)%s", coefficient, #blade > 0 and "*" .. table.concat(blade, "^") or "")
        end
    end
    return m(table.concat(terms, " + "))
end

describe("exactness in an oblique basis of binary fractions", function()
    it("divides by I*I or v v~ once, last: duals, sandwiches and meets come out exact", function()
        -- I*I = 2.75 and v v~ are no powers of 2: a product with 1/2.75 rounds where a quotient need not.
        local names = {"a", "b", "c"}
        m.def_basis(names)
        m.def_sig{{2, 0.5, 0}, {0.5, 1, 0.25}, {0, 0.25, -1.5}}
        local random = Reference.generator(808)
        for round = 1, 12 do
            local what = "round " .. round
            local x = random_eighths(names, random)
            local u, v, w = random_eighths(names, random, 1), random_eighths(names, random, 1),
                random_eighths(names, random, 1)
            check_true(m.dual(m.undual(x)) == x, what .. " dual(undual(x)) == x: " .. tostring(x))
            if m.to_number(m.sp(v, v)) ~= 0 then
                check_true(m.sandwich(v, v) == v, what .. " sandwich(v, v) == v: " .. tostring(v))
                check_true(m.reflect(v, v) == -v, what .. " reflect(v, v) == -v")
                check_true(m.sandwich(v, "$s") == m("$s"), what .. " a symbol passes a sandwich unchanged")
                check_true(m.project(v, v) == v, what .. " project(v, v) == v")
            end
            -- Two planes through u meet in a multiple of u, with no rounding noise off it.
            local line = m.meet(u ^ v, u ^ w)
            check_true(line ^ u == m(0), what .. " meet(u^v, u^w) ^ u == 0: " .. tostring(line))
        end
        check_equal("z + -x*a + 1.14*x*b + -y*b^c + 0.57*x*c", m.to_string(m.sandwich("2*b + c", "$x*a + $y*b^c + $z")))
        check_equal("0", m.to_string(m.meet("$x*a + $y*b^c", "2*b + c")), "b^c holds 2b + c")
    end)
end)

describe("exp, log and sqrt", function()
    it("take the log back of rotors and motors of Euclidean and conformal 3D", function()
        for _, name in ipairs{"g3", "cga3"} do
            m.algebra(name)
            local metric = name == "g3" and {names = {"e1", "e2", "e3"}}
                or {names = {"e1", "e2", "e3", "no", "ni"}}
            local random = Reference.generator(7)
            for round = 1, 8 do
                -- Euclidean bivectors (angles below a half turn) and, in the conformal model,
                -- translation parts e_i ^ ni.
                local terms = {}
                for _, pair in ipairs{{"e1", "e2"}, {"e1", "e3"}, {"e2", "e3"}} do
                    terms[#terms + 1] = string.format("(%.17f)*%s^%s", random() * 0.9, pair[1], pair[2])
                end
                if name == "cga3" then
                    for _, e in ipairs{"e1", "e2", "e3"} do
                        terms[#terms + 1] = string.format("(%.17f)*%s^ni", random() * 3, e)
                    end
                end
                local L = m(table.concat(terms, " + "))
                local M = m.exp(L)
                local what = name .. " round " .. round
                near(m.log(M), L, 1e-10, what .. " log(exp(L))")
                local S = m.sqrt(M)
                near(S * S, M, 1e-10, what .. " sqrt squared")
                near(S * S:reverse(), m(1), 1e-10, what .. " sqrt is a versor")
            end
        end
    end)

    it("uses closed forms and keeps symbols where the square is 0", function()
        m.algebra("cga3")
        local cases = {
            {"exp(-0.5*$t*e1^ni)", "1.00 + -0.50*t*e1^ni"},
            {"exp($a*e1^ni + $b*e2^ni)", "1.00 + a*e1^ni + b*e2^ni"},
            {"exp(0)", "1.00"},
            {"exp(e1^e2)", "0.54 + 0.84*e1^e2"},
            {"exp(2*e1^no)", "1.00 + 2.00*e1^no"},
            {"exp(0.5*no^ni)", "1.13 + -0.52*ni^no"},
            {"exp(e1)", "1.54 + 1.18*e1"},
            {"exp(1 + e1^ni)", "2.72 + 2.72*e1^ni"},
        }
        for _, c in ipairs(cases) do
            check_equal(c[2], m.to_string(m(c[1])), c[1])
            local argument = c[1]:match("^exp%((.*)%)$")
            check_equal(c[2], m.to_string(m.exp(m(argument))), "m.exp of " .. argument)
        end
    end)

    it("use the closed form of motors, whose generator squares to a number plus a null 4-vector", function()
        -- (y*y)^k = s^k + k s^(k-1) q when q*q = 0: a symbolic translation stays symbolic.
        local cases = {
            {"pga3", "0.5*e1^e2 + $d*e0^e3", "0.88 + 0.48*d*e0^e1^e2^e3 + 0.88*d*e0^e3 + 0.48*e1^e2", {d = 0.7}},
            {"cga3", "0.5*e1^e2 + $t*e3^ni", "0.88 + 0.48*e1^e2 + 0.48*t*e1^e2^e3^ni + 0.88*t*e3^ni", {t = -1.25}},
            {"cga3", "1.5*e1^e2 + $t*e3^ni + $u*e1^ni",
                "0.07 + 1.00*e1^e2 + 1.00*t*e1^e2^e3^ni + 0.66*u*e1^ni + 0.07*t*e3^ni",
                {t = 2, u = 0.5}},
        }
        for _, c in ipairs(cases) do
            m.algebra(c[1])
            local E = m.exp(c[2])
            check_equal(c[3], m.to_string(E), c[2])
            check_equal(c[3], m.to_string(m("exp(" .. c[2] .. ")")), "in a string: " .. c[2])
            near(m.subs(E, c[4]), m.exp(m.subs(c[2], c[4])), 1e-15, "subs then exp: " .. c[2])
        end
        -- The closed form holds its precision for any angle: a turn by 1000 radians and a translation.
        m.algebra("cga3")
        for _, angle in ipairs{0.001, 2, 1000} do
            local E = m.exp(m(string.format("(%.17g)*e1^e2 + 5*e3^ni", angle)))
            local expected = m(string.format("(%.17g) + (%.17g)*e1^e2", math.cos(angle), math.sin(angle))) *
                m("1 + 5*e3^ni")
            near(E, expected, 4e-15, "exp of a screw by " .. angle)
        end
        m.algebra("pga3")
        check_error("The function \"exp\" would need cos, sin, cosh, sinh or exp of a symbolic coefficient; " ..
            "substitute numbers for the symbols first.", m.exp, "$a*e1^e2 + e0^e3")
    end)

    it("take the log and square root of motors whose symbols stand in the translation", function()
        -- There log is affine in the symbols; a symbol in the rotation (or squared) needs numbers.
        local cases = {
            {"cga3", "0.5*e1^e2 + $t*e3^ni + $u*e1^ni", {t = 1.5, u = -0.75}},
            {"cga3", "$t*e1^ni", {t = 3}},
            {"pga3", "0.5*e1^e2 + $d*e0^e3 + $f*e0^e1", {d = 0.3, f = -2}},
            {"pga3", "-2.5*e2^e3 + $d*e0^e1", {d = 4}},
        }
        for _, c in ipairs(cases) do
            m.algebra(c[1])
            local M = m.exp(c[2])
            local L = m.log(M)
            -- L is the generator: the same numbers where the symbols are 0, the same slope in each.
            near(m.subs(L, c[3]), m.subs(c[2], c[3]), 1e-14, "log(exp(" .. c[2] .. "))")
            for symbol in pairs(c[3]) do
                near(m.deriv(L, symbol), m.deriv(c[2], symbol), 1e-14, "d/d" .. symbol .. " of log(exp(" .. c[2] .. "))")
            end
            near(m.subs(L, c[3]), m.log(m.subs(M, c[3])), 1e-14, "subs then log: " .. c[2])
            local S = m.sqrt(M)
            near(m.subs(S * S, c[3]), m.subs(M, c[3]), 1e-14, "sqrt squared: " .. c[2])
            check_true(m.sqrt(M) == m(string.format("sqrt(exp(%s))", c[2])), "in a string: " .. c[2])
        end
        m.algebra("cga3")
        local message = "needs numeric coefficients here; substitute numbers for the symbols first."
        check_error("The function \"log\" " .. message, m.log, "$a + $b*e1^e2")
        check_error("The function \"log\" " .. message, m.log, m.exp("0.5*e1^e2 + $t*e3^ni") * m("$t"))
        check_error("The function \"sqrt\" " .. message, m.sqrt, "$a*e1^e2")
    end)

    it("take the two eigenvalues of the square of a bivector of 4 or 5 vectors: full precision at any size", function()
        -- Commuting planes: exp(a P + b Q) = exp(a P) exp(b Q), a double rotation in 4D Euclidean space,
        -- a rotation and a boost in spacetime (where the square's 4-vector squares to a negative number).
        local cases = {
            {{p = 4}, "e1^e2", "e3^e4", math.cos, math.sin, math.cos, math.sin},
            {"sta", "e1^e2", "e0^e3", math.cos, math.sin, math.cosh, math.sinh},
        }
        for _, c in ipairs(cases) do
            m.algebra(c[1])
            for _, angles in ipairs{{0.3, 0.7}, {3, 2}, {1e-7, 2}, {2, 1e-7}, {40, 3}, {100, 37}} do
                local a, b = angles[1], angles[2]
                if c[1] == "sta" and b > 10 then b = 5 end
                local E = m.exp(m(string.format("(%.17g)*%s + (%.17g)*%s", a, c[2], b, c[3])))
                local expected = m(string.format("(%.17g) + (%.17g)*%s", c[4](a), c[5](a), c[2])) *
                    m(string.format("(%.17g) + (%.17g)*%s", c[6](b), c[7](b), c[3]))
                local size = 0
                for _, entry in ipairs(m.blades(expected)) do size = math.max(size, math.abs(entry.coef)) end
                near(E, expected, 1e-15 * size, string.format("exp(%g %s + %g %s)", a, c[2], b, c[3]))
            end
        end
    end)

    it("sums the series to full precision where the square is no scalar", function()
        m.algebra("cga3")
        -- A motor generator whose square has a 4-vector part: exp against the reference.
        local G = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, -1}, {0, 0, 0, -1, 0}}
        local reference = Reference.new({"e1", "e2", "e3", "no", "ni"}, G)
        local L = m("0.7*e1^e2 + 1.3*e3^ni + 0.4*e1^ni")
        close(reference, m.exp(L), reference:exp(reference:from_blades(m.blades(L))), 1e-13, "motor")
        -- Large arguments are scaled down first.
        local big = m("3*e1^e2 + 2*e2^e3 + 5*e3^no")
        close(reference, m.exp(big), reference:exp(reference:from_blades(m.blades(big))), 1e-9, "large")
    end)

    it("refuse what they cannot do, with their messages", function()
        m.algebra("cga3")
        local cases = {
            {"exp", "$a*e1^e2", "The function \"exp\" would need cos, sin, cosh, sinh or exp of a symbolic " ..
                "coefficient; substitute numbers for the symbols first."},
            {"exp", "$a + e1^ni", "The function \"exp\" would need cos, sin, cosh, sinh or exp of a symbolic " ..
                "coefficient; substitute numbers for the symbols first."},
            {"exp", "$a*e1^e2 + e3^ni", "The function \"exp\" would need cos, sin, cosh, sinh or exp of a " ..
                "symbolic coefficient; substitute numbers for the symbols first."},
            {"log", "e1 + e2", "The function \"log\" expects a rotor or motor (scalar, bivector and null " ..
                "4-vector parts, times its reverse equal to 1)."},
            {"log", "2 + e1^e2", "The function \"log\" expects a rotor or motor (scalar, bivector and null " ..
                "4-vector parts, times its reverse equal to 1)."},
            {"log", "-1", "The function \"log\" has no real value for this scalar."},
            {"log", "0", "The function \"log\" has no real value for this scalar."},
            {"log", "$a*e1^e2", "The function \"log\" needs numeric coefficients here; substitute numbers " ..
                "for the symbols first."},
            {"sqrt", "-4", "The function \"sqrt\" has no real value for this scalar."},
            {"sqrt", "e1", "The function \"sqrt\" expects a rotor or motor (scalar, bivector and null " ..
                "4-vector parts, times its reverse equal to 1)."},
            -- A boost: hyperbolic, not among the rotors handled.
            {"log", "exp(0.5*no^ni)", "The function \"log\" expects a rotor or motor (scalar, bivector and " ..
                "null 4-vector parts, times its reverse equal to 1)."},
        }
        for _, c in ipairs(cases) do check_error(c[3], m[c[1]], c[2]) end
        check_error("The function \"log\" has no unique logarithm for the rotor -1 (a full turn).", m.log,
            m("-1 + e1^ni"))
        check_equal(0, m.to_number(m.log(1)))
        check_equal(3, m.to_number(m.sqrt(9)))
    end)
end)

describe("meet and join", function()
    it("meet two planes in their line", function()
        m.algebra("g3")
        check_true(m.meet(m("e1^e2"), m("e2^e3")) == m("e2") or m.meet(m("e1^e2"), m("e2^e3")) == m("-e2"),
            "the planes e1^e2 and e2^e3 meet in e2")
        m.algebra("cga3")
        local function point(x, y, z)
            return m(string.format("(%.17f)*e1 + (%.17f)*e2 + (%.17f)*e3 + no + (%.17f)*ni", x, y, z,
                (x * x + y * y + z * z) / 2))
        end
        local random = Reference.generator(4242)
        for round = 1, 5 do
            -- Two planes through the common points a and b, and one point of their own each.
            local a, b = point(random(), random(), random()), point(random(), random(), random())
            local c, d = point(random(), random(), random()), point(random(), random(), random())
            local P1, P2 = a ^ b ^ c ^ "ni", a ^ b ^ d ^ "ni"
            local line = m.meet(P1, P2)
            local what = "round " .. round
            check_equal("3", table.concat(m.grades(m.chop(line, 1e-12)), ","), what .. " a line is a 3-blade")
            near(line ^ a, m(0), 1e-12, what .. " a lies on the line")
            near(line ^ b, m(0), 1e-12, what .. " b lies on the line")
            check_true(m.norm(m.chop(line ^ c, 1e-9)) ~= m(0), what .. " c does not")
            -- The line is a multiple of a ^ b ^ ni.
            local abn = m.normalize(a ^ b ^ "ni")
            local l = m.normalize(line)
            check_true(m.to_string(m.chop(l - abn, 1e-9)) == "0" or m.to_string(m.chop(l + abn, 1e-9)) == "0",
                what .. " the line is a ^ b ^ ni up to scale")
        end
    end)

    it("joins blades", function()
        m.algebra("g3")
        local cases = {
            {"e1", "e2", "e1^e2"},
            {"e1^e2", "e1 + e2", "e1^e2"},
            {"e1^e2", "e2^e3", "e1^e2^e3"},
            {"e1", "2*e1", "e1"},
            {"e1 + e2", "e1 - e2", "-2.00*e1^e2"},
            {"0", "e1", "0"},
        }
        for _, c in ipairs(cases) do
            local j = m.join(c[1], c[2])
            check_equal(c[3], m.to_string(j), "join(" .. c[1] .. ", " .. c[2] .. ")")
        end
        check_error("The function \"join\" expects blades (multi-vectors of a single grade).", m.join, "1 + e1",
            "e2")
        check_error("The function \"join\" needs numeric coefficients here; substitute numbers for the symbols " ..
            "first.", m.join, "$a*e1", "e1")
    end)
end)
