-- Symbolic coefficients: $name is a scalar that stays a variable, and every product is exact in it.
-- The same results as LaTeX.
local m = require "mivex"

m.def_basis{"e1", "e2", "e3"}
m.def_sig(function(i, j) return i == j and 1 or 0 end)

local x = m("$a*e1 + $b*e2")
print(x * x)                          --> a^2 + b^2
print(x ^ "e1", m.coef(x, "e2"))      --> -b*e1^e2	b
print(m("($a + $b)*($a - $b)"), m("$a*$b - $b*$a"))   --> a^2 + -b^2	0

-- A general rotor in the e1-e2 plane, R = c - s e1^e2, turns e1 into (c^2 - s^2) e1 + 2 c s e2:
-- the double-angle formulas, derived by the algebra.
local R = m("$c - $s*e1^e2")
print(R * m.reverse(R))               --> c^2 + s^2
local turned = R * "e1" * m.reverse(R)
print(turned)                         --> (c^2 + -s^2)*e1 + 2.00*c*s*e2
print(m.coef(turned, "e1"))           --> c^2 + -s^2

-- LaTeX: names with more than one character are subscripted after their first letter.
print(m.to_latex_string(turned))      --> \left(c^{2} + -s^{2}\right)e_{1} + 2cse_{2}
print(m("0.5*e1^e2 + $x12*e3"):latex())   --> 0.5e_{1}\wedge e_{2} + x_{12}e_{3}

-- Inverses are exact too: the generic inverse, which holds wherever it is defined (here a ~= 0).
print(m.inverse("$a*e1"))             --> a^(-1)*e1
print(m.inverse(R))                   --> (c)/(c^2 + s^2) + (s)/(c^2 + s^2)*e1^e2
-- Without an inverse for any value of a, dividing fails as for numbers.
print(select(2, pcall(m.gp_inv, "e2", "$a*(1 + e1)")))
--> The function "gp_inv" encountered a singular multi-vector.
