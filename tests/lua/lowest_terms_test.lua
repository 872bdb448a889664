-- Symbolic quotients in lowest terms, through the module's strings and handles: common factors cancel
-- in quotients, sums, substitutions and derivatives; quotients without one print as they always did.
local m = require "mivex"
local algebras = require "algebras"

m.def_basis{"e1", "e2", "e3"}
m.def_sig(algebras.orthonormal)

describe("quotients in lowest terms", function()
    it("cancel common factors in strings", function()
        local cases = {
            -- text, plain, LaTeX
            {"($a+$b)/($a+$b)", "1.00", "1"},
            {"($a*$a - $b*$b)/($a - $b)", "a + b", "a + b"},
            {"($a*$x + $b*$x)/($c*$x + $d*$x)", "(a + b)/(c + d)", "\\frac{a + b}{c + d}"},
            {"(2*$a + 2*$b)/($a + $b)", "2.00", "2"},
            {"($a + $b)/(4*$a + 4*$b)", "0.25", "0.25"},
            {"(6*$a*$x + 6*$b*$x)/(4*$c*$x + 4*$d*$x)", "(6.00*a + 6.00*b)/(4.00*c + 4.00*d)",
             "\\frac{6a + 6b}{4c + 4d}"},
            {"(($a - $b)*($c + $d))/(($b - $a)*($e + $f))", "(-c + -d)/(e + f)", "\\frac{-c + -d}{e + f}"},
            {"(($a + $b)/($c + $d))/(($a + $b)/($c - $d))", "(c + -d)/(c + d)", "\\frac{c + -d}{c + d}"},
            {"1/(1 + $a) + $a/(1 + $a)", "1.00", "1"},
            {"1/($t + 1) - 1/($t + 1)", "0", "0"},
            {"(($a + $b)*e1 + ($a + $b)*e2)/($a + $b)", "e1 + e2", "e_{1} + e_{2}"},
            {"(1 + e1)/($a + $b) - e1/($a + $b)", "(1.00)/(a + b)", "\\frac{1}{a + b}"},
            {"($a + $b)/($a + $b)*e1^e2", "e1^e2", "e_{1}\\wedge e_{2}"},
            -- No common factor: the texts of old.
            {"($a + $b)/($a - $b)", "(a + b)/(a + -b)", "\\frac{a + b}{a + -b}"},
            {"1/(1 + $a)", "(1.00)/(1.00 + a)", "\\frac{1}{1 + a}"},
            {"1/(1 + $a) + 1/(1 + $b)", "(2.00 + a + b)/(1.00 + a + a*b + b)", "\\frac{2 + a + b}{1 + a + ab + b}"},
        }
        for _, c in ipairs(cases) do
            local x = m(c[1])
            check_equal(c[2], m.to_string(x), c[1])
            check_equal(c[3], m.to_latex_string(x), c[1] .. " in LaTeX")
        end
    end)

    it("cancel common factors of handles", function()
        local a, b, c = m("$a"), m("$b"), m("$c")
        local q = (a * a - b * b) / (a - b)
        check_equal("a + b", tostring(q))
        check_true(q == a + b, "(a*a - b*b)/(a - b) == a + b")
        check_equal("1.00", tostring((a + b) / (a + b)))
        check_equal("(a + b)/(1.00 + c)", tostring((a * c + b * c) / (c * c + c)))
        check_true((a + b) / (a - b) ~= m("1"), "no common factor, no cancellation")
    end)

    it("hold after substitutions and derivatives", function()
        check_equal("e1", tostring(m.subs(m("($a + $b)/($a + $c)*e1"), {c = "b"})))
        check_equal("(a + b)/(a + c)*e1", tostring(m.subs(m("($a + $b)/($a + $c)*e1"), {d = 1})))
        -- 1/(t + 1)^2: the quotient rule's -2(t + 1) over (t + 1)^4 is -2 over (t + 1)^3.
        check_equal("(-2.00)/(1.00 + 3.00*t + 3.00*t^2 + t^3)*e1", tostring(m.deriv(m("1/(($t + 1)*($t + 1))*e1"), "t")))
    end)
end)
