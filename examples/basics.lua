-- A first look at mivex: define a conformal algebra, write multivectors as strings, compute with
-- Lua operators and print plain text and LaTeX.
local mivex = require "mivex"

print("mivex version " .. mivex.version())

-- e1, e2, e3 orthonormal; no and ni null with no . ni = -1.
mivex.def_basis{"e1", "e2", "e3", "no", "ni"}
mivex.def_sig(function(i, j)
    if i <= 3 then return i == j and 1 or 0 end
    if i ~= j and i >= 4 and j >= 4 then return -1 end
    return 0
end)

local e1, e2, e3, no, ni = mivex("e1"), mivex("e2"), mivex("e3"), mivex("no"), mivex("ni")

print("no ni           = " .. tostring(no * ni))
print("(e1^e2)(e1^e2)  = " .. tostring((e1 ^ e2) * (e1 ^ e2)))

-- A conformal point x = e + (e.e)/2 ni + no is null.
local x = mivex("p = 1*e1 + 2*e2 + 2.5*ni + no")
print("x               = " .. tostring(x))
print("x . x           = " .. tostring(x % x))

-- Symbolic coefficients stay exact.
local a = mivex("$a*e1 + $b*e2")
print("a a             = " .. tostring(a * a))
print("inverse(1 + e1^e2) = " .. tostring(mivex.inverse("1 + e1^e2")))
print("reverse(e1^e2^e3)  = " .. tostring(mivex.reverse(e1 ^ e2 ^ e3)))
print("LaTeX of x      : " .. mivex.to_latex_string(x))
print("grade 1 of x    = " .. tostring(x[1]))
print("|3 e1 + 4 e2|   = " .. mivex.to_number(#(3 * e1 + 4 * e2)))

local ok, message = pcall(mivex.to_number, e1)
print("to_number(e1) fails: " .. tostring(message))
