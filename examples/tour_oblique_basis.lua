-- A basis that is not orthogonal: two unit vectors a and b at 60 degrees, so a.b = 1/2. Products,
-- inverses and the reciprocal basis follow from the inner-product table alone.
local m = require "mivex"

m.def_basis{"a", "b"}
m.def_sig(function(i, j) return i == j and 1 or 0.5 end)

-- The geometric product is the inner plus the outer product, and no longer anticommutes.
print(m("a*b"), m("b*a"))             --> 0.50 + a^b	0.50 + -a^b
-- The area element squares to (a.b)^2 - a^2 b^2 = -3/4.
print(m("(a^b)*(a^b)"))               --> -0.75
-- The metric length of a + b is sqrt(3); mag is the size of the coefficients, not the metric one.
print(m("(a + b).(a + b)"), #m("a + b"))   --> 3.00	1.41

-- Inverses solve for the coefficients exactly.
print(m.inverse("a + b"), m.inverse("a^b"))   --> 0.33*a + 0.33*b	-1.33*a^b

-- The reciprocal basis: a' . a = 1, a' . b = 0 and the other way round.
local ar = (m("a") - 0.5 * m("b")) / 0.75
local br = (m("b") - 0.5 * m("a")) / 0.75
print(ar, br)                         --> 1.33*a + -0.67*b	-0.67*a + 1.33*b
print(ar % "a", ar % "b", br % "a", br % "b")   --> 1.00	0	0	1.00
-- It reads off the components of a vector.
local v = m("3*a + 2*b")
print(v % ar, v % br)                 --> 3.00	2.00
