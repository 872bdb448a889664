-- Rotations of 3D space with rotors: a rotor is a scalar plus a bivector, and R v R^-1 turns v.
local m = require "mivex"

m.def_basis{"e1", "e2", "e3"}
m.def_sig(function(i, j) return i == j and 1 or 0 end)   -- orthonormal: ei.ej = 1 if i == j, else 0

-- Vectors square to scalars, orthogonal vectors anticommute, bivectors square to -1.
print(m("e1*e1"), m("e1*e2"), m("e2*e1"))                 --> 1.00	e1^e2	-e1^e2
print(m("(e1^e2)*(e1^e2)"), m("(e1^e2^e3)*(e1^e2^e3)"))  --> -1.00	-1.00

-- The rotor cos(t/2) - sin(t/2) e1^e2 turns by t in the e1-e2 plane, from e1 towards e2.
local function rotor(plane, angle)
    return math.cos(angle / 2) - math.sin(angle / 2) * m(plane)
end
local function rotate(R, v)
    return R * v * m.reverse(R)   -- for a unit rotor the reverse is the inverse
end
local R60 = rotor("e1^e2", math.pi / 3)
print(R60)                            --> 0.87 + -0.50*e1^e2
print(rotate(R60, "e1"))              --> 0.50*e1 + 0.87*e2
print(R60 * m.reverse(R60))           --> 1.00

-- A quarter turn needs no trigonometry: 1 - e1^e2 is a rotor too, only not of unit size, and the
-- exact inverse undoes its size. These coefficients are exact binary fractions, so nothing is rounded.
local function sandwich(V, x) return V * x * m.inverse(V) end
local Rz = m("1 - e1^e2")             -- a quarter turn about e3
local Rx = m("1 - e2^e3")             -- a quarter turn about e1
print(m.inverse(Rz))                  --> 0.50 + 0.50*e1^e2
print(sandwich(Rz, "e1"), sandwich(Rz, "e2"), sandwich(Rz, "e3"))   --> e2	-e1	e3

-- Rotors compose by the geometric product: first Rz, then Rx.
local both = Rx * Rz
print(sandwich(both, "e1"), sandwich(both, "e2"))                   --> e3	-e1
-- Bivectors (planes) turn the same way as vectors.
print(sandwich(both, "e1^e2"))        --> e1^e3
