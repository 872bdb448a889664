-- The toolbox functions one by one: tables of cases with their texts, methods on handles, functions
-- inside the module's strings, data in and out, substitution, printing options, algebras and errors.
local m = require "mivex"
local algebras = require "algebras"

local function rows(cases, f)
    for _, c in ipairs(cases) do check_equal(c[#c], m.to_string(f(c)), table.concat(c, " | ", 1, #c - 1)) end
end

describe("involutions, parts and grades", function()
    it("follow the grade signs", function()
        m.algebra("g3")
        rows({
            {"involute", "1 + e1 + e1^e2 + e1^e2^e3", "1.00 + -e1 + e1^e2 + -e1^e2^e3"},
            {"conjugate", "1 + e1 + e1^e2 + e1^e2^e3", "1.00 + -e1 + -e1^e2 + e1^e2^e3"},
            {"reverse", "1 + e1 + e1^e2 + e1^e2^e3", "1.00 + e1 + -e1^e2 + -e1^e2^e3"},
            {"even", "1 + e1 + e1^e2 + e1^e2^e3", "1.00 + e1^e2"},
            {"odd", "1 + e1 + e1^e2 + e1^e2^e3", "e1 + e1^e2^e3"},
            {"odd", "2", "0"},
            {"involute", "$a*e1", "-a*e1"},
        }, function(c) return m[c[1]](c[2]) end)
    end)

    it("list the grades present", function()
        m.algebra("g3")
        local cases = {
            {"1 + e1^e2 + e1^e2^e3", "0,2,3"},
            {"e1 - e1 + e2^e3", "2"},
            {"0", ""},
            {"$a*e1", "1"},
        }
        for _, c in ipairs(cases) do check_equal(c[2], table.concat(m.grades(c[1]), ","), c[1]) end
    end)
end)

describe("contractions and commutators", function()
    it("give their texts", function()
        algebras.conformal(m)
        rows({
            {"lc", "e1", "e1^e2", "e2"},
            {"lc", "e1^e2", "e1", "0"},
            {"rc", "e1^e2", "e2", "e1"},
            {"rc", "e1", "e1^e2", "0"},
            {"sp", "e1^e2", "e2^e1", "1.00"},
            {"sp", "no", "ni", "-1.00"},
            {"lc", "no", "ni^e1", "-e1"},   -- no . (-e1^ni) = -(no . ni) e1 ... = -e1
            {"comm", "e1", "e2", "e1^e2"},
            {"acomm", "e1", "e2", "0"},
            {"acomm", "no", "ni", "-1.00"},
            {"comm", "$a*e1", "e1^e2", "a*e2"},
        }, function(c) return m[c[1]](c[2], c[3]) end)
    end)
end)

describe("norms and versor actions", function()
    it("give their texts", function()
        algebras.conformal(m)
        rows({
            {"norm", "3*e1 + 4*e2", "5.00"},
            {"norm", "no + ni", "1.41"},    -- (no + ni)(no + ni)~ = -2, and the norm takes its size
            {"norm", "no", "0"},
            {"normalize", "3*e1 + 4*e2", "0.60*e1 + 0.80*e2"},
            -- The squares of these coefficients underflow to 0 or overflow; the norm is taken without them.
            {"normalize", "3e-200*e1 + 4e-200*e2", "0.60*e1 + 0.80*e2"},
            {"normalize", "3e-320*e1 + 4e-320*e2", "0.60*e1 + 0.80*e2"},
            {"normalize", "3e200*e1 + 4e200*e2", "0.60*e1 + 0.80*e2"},
            {"normalize", "1.7976931348623157e308*e1 + 1.7976931348623157e308*e2", "0.71*e1 + 0.71*e2"},
            {"sandwich", "e1", "e2", "-e2"},
            {"sandwich", "e1^e2", "e1 + e3", "-e1 + e3"},
            {"reflect", "e1 + e2", "e1", "-e1 + e2"},
            {"reflect", "e1 + e2", "e2 + e3", "e1 + -e3"},
            {"project", "e1 + e2 + e3", "e1^e2", "e1 + e2"},
            {"reject", "e1 + e2 + e3", "e1^e2", "e3"},
            {"project", "$a*e1 + e3", "e1^e2", "a*e1"},
        }, function(c) return m[c[1]](c[2], c[3]) end)
    end)

    it("raise on a zero norm, a singular versor or a symbolic norm", function()
        algebras.conformal(m)
        check_error("The function \"normalize\" cannot normalize a multi-vector whose norm is zero.", m.normalize,
            "no")
        check_error("The function \"sandwich\" encountered a singular multi-vector.", m.sandwich, "no", "e1")
        check_error("The function \"project\" encountered a singular multi-vector.", m.project, "e1", "ni")
        check_error("The function \"norm\" needs numeric coefficients here; substitute numbers for the " ..
            "symbols first.", m.norm, "$a*e1")
        local huge = "100000000000000000000000000000000000000000000000000000000000000000000000000000000000000" ..
            "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"  -- 1e180
        check_equal(tonumber(huge), m.norm(huge .. "*e1"):to_number(), "the norm of a vector whose square overflows")
        local tiny = m.norm("3e-200*e1 + 4e-200*e2"):to_number()
        check_true(math.abs(tiny / 5e-200 - 1) < 1e-15, "a norm whose squares underflow: " .. tiny)
        check_error("The function \"norm\" has no finite real value for the given argument.", m.norm,
            "1.7976931348623157e308*e1 + 1.7976931348623157e308*e2")
        check_error("The function \"exp\" has no finite real value for the given argument.", m.exp, "1000 + e1^e2")
        check_error("The function \"exp\" has no finite real value for the given argument.", m.exp, "1000*e1")
    end)
end)

describe("duals", function()
    it("multiply by the inverse pseudoscalar, or take the complement when it squares to 0", function()
        local cases = {
            {"g3", "dual", "e1", "-e2^e3"},  -- e1 (e1^e2^e3)^-1 = -e1 e1 e2 e3
            {"g3", "dual", "1", "-e1^e2^e3"},
            {"g3", "undual", "e2^e3", "-e1"},
            {"g3", "dual", "$a*e3", "-a*e1^e2"},
            {"sta", "dual", "e0", "-e1^e2^e3"},
            {"pga3", "dual", "e0", "e1^e2^e3"},
            {"pga3", "dual", "1", "e0^e1^e2^e3"},
            {"pga3", "dual", "e1", "-e0^e2^e3"},
            {"pga3", "undual", "e1^e2^e3", "e0"},
            {"pga3", "dual", "e0^e1^e2^e3", "1.00"},
            {"cga3", "dual", "1", "e1^e2^e3^ni^no"},
        }
        for _, c in ipairs(cases) do
            m.algebra(c[1])
            check_equal(c[4], m.to_string(m[c[2]](c[3])), table.concat(c, " "))
        end
    end)

    it("need the basis", function()
        m.def_basis{}
        check_error("The function \"dual\" needs a defined basis for the pseudoscalar.", m.dual, "1")
    end)
end)

describe("methods on handles", function()
    it("call the function of that name with the handle first", function()
        algebras.conformal(m)
        local x = m("1 + e1 + 2*e1^e2")
        local cases = {
            {x:reverse(), "1.00 + e1 + -2.00*e1^e2"},
            {x:grade(2), "2.00*e1^e2"},
            {x:get_grade_part(1), "e1"},
            {x:involute(), "1.00 + -e1 + 2.00*e1^e2"},
            {x:dual(), m.dual(x)},
            {x:exp(), m.exp(x)},
            {x:lc(m("e2")), m.lc(x, "e2")},
            {x:gp("e1"), x * m("e1")},
            {x:neg(), -x},
            {x:coef("e1^e2"), "2.00"},
            {x:mag(), m.mag(x)},
            {x:inverse(), m.inverse(x)},
            {x:copy(), x},
        }
        for i, c in ipairs(cases) do
            local expected = type(c[2]) == "string" and c[2] or m.to_string(c[2])
            check_equal(expected, m.to_string(c[1]), "method case " .. i)
        end
        check_equal("1.000 + e1 + 2.000*e1^e2", x:to_string(3))
        check_equal("1 + e_{1} + 2e_{1}\\wedge e_{2}", x:to_latex_string())
        check_equal(3, m("3"):to_number())
        check_equal("0,1,2", table.concat(x:grades(), ","))
        check_equal(2, x:coefs()["e1^e2"])
        m.def_bar(function(i) return i, -1 end)
        check_equal("1.00 + -e1 + 2.00*e1^e2", m.to_string(x:bar()))
        check_equal("1.00 + -e1 + 2.00*e1^e2", m.to_string(m.bar(x)), "bar as a module function")
    end)

    it("are every module function that takes a multivector first, and no other", function()
        algebras.conformal(m)
        local x = m("1 + e1 + 2*e1^e2")
        local not_methods = {version = true, def_basis = true, def_sig = true, def_bar = true, from_string = true,
            from_number = true, set_limits = true, from_blades = true, set_format = true, algebra = true}
        local methods = 0
        for key, value in pairs(m) do
            if type(value) ~= "function" or not_methods[key] then
                check_equal(nil, x[key], key .. " is no method")
            else
                check_equal("function", type(x[key]), key .. " is a method")
                methods = methods + 1
            end
        end
        check_true(methods >= 48, methods .. " methods")
        -- grade is the one method without a module function of its name.
        check_equal(nil, m.grade)
        check_equal("e1", m.to_string(x:grade(1)))
        check_equal("2.00*e1^e2", m.to_string(x:grade(2)))
    end)

    it("leave other names to the rule of Lua variables", function()
        algebras.conformal(m)
        local x = m("e1 + e2")
        local e1 = m("e1")
        check_equal("1.00", m.to_string(x.e1), "x.e1 is the inner product with the local e1")
        check_equal(nil, x.nothing_here)
        check_equal(nil, x.version, "functions that take no multivector first are no methods")
        check_equal(nil, x.algebra)
        check_equal("function", type(x.meet))
    end)
end)

describe("functions inside the module's strings", function()
    it("are the toolbox's and the geometric-algebra environment's", function()
        algebras.conformal(m)
        local cases = {
            {"dual(e1^e2^e3)", m.dual("e1^e2^e3")},
            {"exp(0.5*e1^e2)", m.exp("0.5*e1^e2")},
            {"log(exp(0.5*e1^e2))", "0.50*e1^e2"},
            {"lc(e1, e1^e2)", "e2"},
            {"meet(e1^e2^no^ni, e2^e3^no^ni)", m.meet("e1^e2^no^ni", "e2^e3^no^ni")},
            {"reverse(e1^e2)", "-e1^e2"},
            {"inverse(2*e1)", "0.50*e1"},
            {"involute(e1) + even(1 + e1)", "1.00 + -e1"},
            {"sqrt(exp(e1^e2)) - exp(0.5*e1^e2)", "0"},
        }
        for _, c in ipairs(cases) do
            local expected = type(c[2]) == "string" and c[2] or m.to_string(c[2])
            check_equal(expected, m.to_string(m.chop(m(c[1]), 1e-12)), c[1])
        end
        local message = "The function \"from_string\" failed to evaluate the expression \"dual(e1, e2)\".\n\n" ..
            "Error: The dual() function takes 1 argument(s), not 2.\n\n"
        check_error(message, m.from_string, "dual(e1, e2)")
        message = "The function \"from_string\" failed to evaluate the expression \"exp($a*e1^e2)\".\n\n" ..
            "Error: The exp() function would need cos, sin, cosh, sinh or exp of a symbolic coefficient; " ..
            "substitute numbers for the symbols first.\n\n"
        check_error(message, m.from_string, "exp($a*e1^e2)")
    end)
end)

describe("data in and out", function()
    it("gives the blades in the printed order and makes them back", function()
        algebras.conformal(m)
        local x = m("2.5*e1 + $a*e1^e2 + 0.1*$b - 3 + 0.1*e3^ni")
        local list = m.blades(x)
        local expected = {
            {"1", "-3 + 0.1*$b"},
            {"e1", 2.5},
            {"e1^e2", "$a"},
            {"e3^ni", 0.1},
        }
        check_equal(#expected, #list)
        for i, e in ipairs(expected) do
            check_equal(e[1], list[i].blade, "blade " .. i)
            check_equal(e[2], list[i].coef, "coef " .. i)
        end
        check_true(m.from_blades(list) == x, "from_blades(blades(x)) == x")
        local coefs = x:coefs()
        check_equal(2.5, coefs["e1"])
        check_equal("$a", coefs["e1^e2"])
        check_equal(0, #m.blades(m("0")))
        check_equal("0", m.to_string(m.from_blades{}))
        check_equal("2.00*e1^e2", m.to_string(m.from_blades{{blade = "e1^e2", coef = 2}}))
        check_equal("e1", m.to_string(m.from_blades{{blade = "e1"}}), "the coefficient defaults to 1")
        check_equal("a*e2", m.to_string(m.from_blades{{blade = m("e2"), coef = "$a"}}))
        check_equal("(1.00 + 2.00*a)*e2", m.to_string(m.from_blades{{blade = "e2", coef = "2*a + 1"}}))
        m("k = 3")
        check_equal("6.00*e2", m.to_string(m.from_blades{{blade = "e2", coef = "2*k"}}),
            "a calculator variable stays a variable")
    end)

    it("round-trips random multivectors with numbers and symbols exactly", function()
        algebras.conformal(m)
        local names = {"e1", "e2", "e3", "no", "ni"}
        local seed = 12345
        local function random()
            seed = (seed * 1103515245 + 12345) % 2147483648
            return seed / 2147483648
        end
        for round = 1, 20 do
            local terms = {}
            for _ = 1, 6 do
                local blade = names[math.floor(random() * 5) + 1] .. "^" .. names[math.floor(random() * 5) + 1]
                local coef = string.format("(%.17f)", random() * 10 - 5)
                if random() < 0.4 then coef = coef .. "*$s" .. math.floor(random() * 3) end
                terms[#terms + 1] = coef .. "*" .. blade
            end
            local x = m(table.concat(terms, " + "))
            check_true(m.from_blades(m.blades(x)) == x, "seed round " .. round .. ": " .. tostring(x))
        end
    end)

    it("refuses what is no list of blades", function()
        algebras.conformal(m)
        check_error("The function \"from_blades\" expects an array of {blade = ..., coef = ...} tables.",
            m.from_blades, 3)
        check_error("The function \"from_blades\" expects entry 2 to be a {blade = ..., coef = ...} table.",
            m.from_blades, {{blade = "e1"}, 5})
        check_error("The function \"from_blades\" expects entry 1 to have a blade.", m.from_blades, {{coef = 2}})
        check_error("The function \"from_blades\" failed to read the coef of entry 1.", m.from_blades,
            {{blade = "e1", coef = true}})
        check_error("The function \"from_blades\" expects 1 argument.", m.from_blades)
    end)
end)

describe("subs, deriv and chop", function()
    it("substitutes numbers and expressions for symbols", function()
        algebras.conformal(m)
        -- In the expression language "^" between scalars is their product: $b*$b is b squared.
        local x = m("$a*e1 + $b*$b*e2 + $a*$b")
        local cases = {
            {{a = 2}, "2.00*b + 2.00*e1 + b^2*e2"},
            {{a = 2, b = 4}, "8.00 + 2.00*e1 + 16.00*e2"},
            {{["$b"] = "$c + 1"}, "a + a*c + a*e1 + (1.00 + 2.00*c + c^2)*e2"},
            {{b = m("$a")}, "a^2 + a*e1 + a^2*e2"},
            -- Names in a value text that are no basis vector or variable are symbols, "$" or not.
            {{b = "c + 1"}, "a + a*c + a*e1 + (1.00 + 2.00*c + c^2)*e2"},
            {{a = "2*w", b = "sqrt(4)"}, "4.00*w + 2.00*w*e1 + 4.00*e2"},
            {{a = 0, b = 0}, "0"},
            {{}, m.to_string(x)},
        }
        for i, c in ipairs(cases) do check_equal(c[2], m.to_string(m.subs(x, c[1])), "subs case " .. i) end
        -- subs then to_number equals evaluating by hand.
        local y = m("$a*$b + 2*$a - $b*$b*$b + 0.5*$a*$a*$a*$b*$b")
        local seed = 99
        for _ = 1, 10 do
            seed = (seed * 1103515245 + 12345) % 2147483648
            local a = seed / 2147483648 * 4 - 2
            seed = (seed * 1103515245 + 12345) % 2147483648
            local b = seed / 2147483648 * 3 + 0.5
            local expected = a * b + 2 * a - b ^ 3 + 0.5 * a ^ 3 * b ^ 2
            local got = m.to_number(m.subs(y, {a = a, b = b}))
            check_true(math.abs(got - expected) <= 1e-12 * math.max(1, math.abs(expected)),
                string.format("a = %.17g, b = %.17g: %.17g against %.17g", a, b, got, expected))
        end
    end)

    it("refuses bad substitutions", function()
        algebras.conformal(m)
        check_error("The function \"subs\" expects a scalar value for \"a\".", m.subs, "$a", {a = "e1"})
        check_error("The function \"subs\" expects a scalar value for \"a\".", m.subs, "$a", {a = "2*e1 + b"})
        check_error("The function \"subs\" expects a table of symbol = value as its second argument.", m.subs,
            "$a", 3)
        check_error("The function \"subs\" expects the names of symbols (strings) as keys.", m.subs, "$a", {1})
        check_error("The function \"subs\" expects a number, a string or a multi-vector for \"a\".", m.subs, "$a",
            {a = true})
        check_error("The function \"subs\" expects 2 argument(s).", m.subs, "$a")
    end)

    it("differentiates every coefficient", function()
        algebras.conformal(m)
        rows({
            {"$a*$a*e1 + $a*$b*e2 + 3", "a", "2.00*a*e1 + b*e2"},
            {"$a*$a*e1 + $a*$b*e2 + 3", "$b", "a*e2"},
            {"e1", "a", "0"},
        }, function(c) return m.deriv(c[1], c[2]) end)
        check_error("The function \"deriv\" expects the name of a symbol (a string) as its second argument.",
            m.deriv, "$a", 3)
    end)

    it("chops small numeric coefficients and keeps symbols", function()
        algebras.conformal(m)
        local tiny = "0.000000000000001"             -- 1e-15
        local small = "0.00000000000000000001"       -- 1e-20
        local x = m("1 + " .. tiny .. "*e1^e2 + 0.001*e2 + " .. small .. "*$a*e3")
        local chopped = m("1 + 0.001*e2 + " .. small .. "*$a*e3")
        check_true(x ~= chopped, "== stays exact")
        check_equal("1.00 + 0.00*e2 + 0.00*a*e3", m.to_string(m.chop(x)), "the default tolerance 1e-10")
        check_equal("1.00 + 0.00*a*e3", m.to_string(m.chop(x, 1e-2)))
        check_equal("1.00 + 0.00*e1^e2 + 0.00*e2 + 0.00*a*e3", m.to_string(m.chop(x, 0)))
        check_true(m.chop(x) == chopped)
        check_error("The function \"chop\" expects a tolerance that is a number not below 0.", m.chop, x, -1)
        -- A rotor result without noise.
        local R = m.exp(m("0.5*e1^e2")) * m.exp(m("-0.5*e1^e2"))
        check_equal("1.00", m.to_string(m.chop(R, 1e-12)))
    end)
end)

describe("printing options", function()
    it("choose the decimals and come back to the defaults", function()
        algebras.conformal(m)
        local x = m("1/3 + 2/3*e1")
        check_equal("0.33 + 0.67*e1", m.to_string(x))
        check_equal("0.333333 + 0.666667e_{1}", m.to_latex_string(x))
        m.set_format{digits = 6}
        check_equal("0.333333 + 0.666667*e1", m.to_string(x))
        check_equal("0.333333 + 0.666667*e1", tostring(x))
        check_equal("0.5 + e_{1}", m.to_latex_string(m("0.5 + e1")), "LaTeX still drops trailing zeros")
        check_equal("0.3 + 0.7*e1", m.to_string(x, 1), "the argument wins over the format")
        check_equal("0.33 + 0.67e_{1}", m.to_latex_string(x, 2))
        m.set_format{}
        check_equal("0.33 + 0.67*e1", m.to_string(x))
        check_equal("0.333333 + 0.666667e_{1}", m.to_latex_string(x))
        local digits = "The function \"set_format\" expects a number of digits that is an integer from 0 to 17."
        check_error(digits, m.set_format, {digits = 18})
        check_error(digits, m.set_format, {digits = "six"})
        check_error(digits, m.set_format, {digits = 0 / 0})
        check_error("The function \"set_format\" expects a table of options, such as {digits = 6}.", m.set_format, 6)
        check_equal("0.33 + 0.67*e1", m.to_string(x), "a refused format changes nothing")
    end)
end)

describe("defining algebras", function()
    it("takes the signature as a matrix", function()
        m.def_basis{"a", "b"}
        m.def_sig{{1, 0.5}, {0.5, -2}}
        rows({
            {"a.b", "0.50"},
            {"b*b", "-2.00"},
            {"a*b", "0.50 + a^b"},
        }, function(c) return m(c[1]) end)
        local row = "The function \"def_sig\" expects row 2 of the matrix to be a table of 2 numbers."
        check_error(row, m.def_sig, {{1, 0}, {0}})
        check_error(row, m.def_sig, {{1, 0}, 3})
        check_error(row, m.def_sig, {{1, 0}, {0, "x"}})
    end)

    it("sets up the common algebras by name and by signature", function()
        local cases = {
            {"g3", {"e1", "e2", "e3"}, {1, 1, 1}},
            {"sta", {"e0", "e1", "e2", "e3"}, {1, -1, -1, -1}},
            {"pga3", {"e0", "e1", "e2", "e3"}, {0, 1, 1, 1}},
            {{p = 2, q = 1, r = 1}, {"e1", "e2", "e3", "e4"}, {1, 1, -1, 0}},
            {{q = 2}, {"e1", "e2"}, {-1, -1}},
        }
        for _, c in ipairs(cases) do
            local vectors = {m.algebra(c[1])}
            check_equal(#c[2], select("#", m.algebra(c[1])))
            for i, name in ipairs(c[2]) do
                check_equal(name, m.to_string(vectors[i]))
                check_equal(c[3][i], m.to_number(vectors[i] * vectors[i]), name .. " squared")
            end
        end
        local e1, e2, e3, no, ni = m.algebra("cga3")
        check_equal(-1, m.to_number(no % ni))
        check_equal(0, m.to_number(ni * ni))
        check_equal("e1^no", m.to_string(e1 ^ no))
        check_error("The function \"algebra\" knows the algebras \"g3\", \"sta\", \"pga3\" and \"cga3\", not \"g4\".",
            m.algebra, "g4")
        check_error("The function \"algebra\" expects p to be an integer from 0 to 64.", m.algebra, {p = -1})
        check_error("The function \"algebra\" expects p + q + r to be from 1 to 64.", m.algebra, {})
        check_error("The function \"algebra\" expects a name (\"g3\", \"sta\", \"pga3\", \"cga3\") or a table " ..
            "{p = , q = , r = }.", m.algebra, 3)
    end)
end)
