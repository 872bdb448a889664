-- The conformal model of 3D space: points, spheres, planes, lines, circles and point pairs as
-- multivectors, and translations and rigid motions as rotors.
local m = require "mivex"

-- e1, e2, e3 orthonormal; no (the origin) and ni (infinity) are null vectors with no.ni = -1.
m.def_basis{"e1", "e2", "e3", "no", "ni"}
m.def_sig(function(i, j)
    if i <= 3 then return i == j and 1 or 0 end
    if i ~= j and i >= 4 and j >= 4 then return -1 end
    return 0
end)
local ni = m("ni")

-- The point of (x, y, z) is no + x e1 + y e2 + z e3 + (x^2 + y^2 + z^2)/2 ni.
local function point(x, y, z)
    return m(string.format("no + %.17g*e1 + %.17g*e2 + %.17g*e3 + %.17g*ni", x, y, z,
        (x * x + y * y + z * z) / 2))
end
local P, Q = point(1, 2, 2), point(4, 6, 2)
print(P)                              --> e1 + 2.00*e2 + 2.00*e3 + 4.50*ni + no
-- A point squares to zero; -2 P.Q is the squared distance of two points.
print(P % P, -2 * (P % Q))            --> 0	25.00

-- Spheres and planes, held by their duals: X lies on the sphere S exactly when X.S = 0.
local S = point(0, 0, 0) - 0.5 * 3 * 3 * ni          -- centre 0, radius 3
local plane = m("e3 + 2*ni")                           -- the plane z = 2: normal e3, distance 2
print(point(3, 0, 0) % S, point(1, 2, 2) % S, point(1, 1, 1) % S)   --> 0	0	3.00
print(point(5, 7, 2) % plane, point(0, 0, 0) % plane)              --> 0	-2.00

-- Intersections of duals are outer products: the sphere meets the plane in a circle of radius
-- sqrt(5) at height 2.
local circle = S ^ plane
print(circle)                         --> 4.50*e3^ni + -e3^no + -2.00*ni^no
local r = math.sqrt(5)
print(point(r, 0, 2) % circle, point(0, -r, 2) % circle)           --> 0	0
print(point(3, 0, 0) % circle)                                      --> -9.00*ni + 2.00*no

-- The planes y = 0 and z = 0 meet in the e1 axis; with the sphere they give the point pair (3,0,0),
-- (-3,0,0).
local pair = S ^ m("e2") ^ "e3"
print(point(3, 0, 0) % pair, point(-3, 0, 0) % pair, point(1, 0, 0) % pair)   --> 0	0	4.00*e2^e3

-- A line is held directly, as two of its points and infinity: X lies on it when X^L = 0.
local line = point(0, 0, 0) ^ point(1, 0, 0) ^ ni
print(line)                           --> e1^ni^no
print(point(5, 0, 0) ^ line, point(5, 1, 0) ^ line)                 --> 0	-e1^e2^ni^no

-- The translator by t is 1 - t ni / 2; a rotor and a translator make a motor. Each moves every kind
-- of object by the same sandwich V X V^-1.
local function sandwich(V, x) return V * x * m.inverse(V) end
local T = 1 - 0.5 * m("2*e3") * ni                     -- up by 2
print(T, m.inverse(T))                --> 1.00 + -e3^ni	1.00 + e3^ni
print(sandwich(T, point(1, 2, 3)))    --> e1 + 2.00*e2 + 5.00*e3 + 15.00*ni + no
local M = T * m("1 - e1^e2")                           -- a quarter turn about e3, then up by 2
print(sandwich(M, point(1, 0, 0)))    --> e2 + 2.00*e3 + 2.50*ni + no
print(sandwich(M, line))              --> -2.00*e2^e3^ni + e2^ni^no
print(sandwich(M, S))                 --> 2.00*e3 + -2.50*ni + no
-- The moved line is the e2 direction through (0, 0, 2):
print(point(0, 7, 2) ^ sandwich(M, line))                           --> 0
