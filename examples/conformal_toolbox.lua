-- The toolbox on the conformal model of Euclidean 3D space: a line through two points, its meet with
-- a sphere (a pair of points, taken apart again), and a motor made with exp, its log and square root.
local m = require "mivex"

local e1, e2, e3, no, ni = m.algebra("cga3")   -- e1 e2 e3 orthonormal, no and ni null, no . ni = -1

-- The point x of Euclidean space: x + no + |x|^2/2 ni.
local function point(x, y, z)
    return x * e1 + y * e2 + z * e3 + no + 0.5 * (x * x + y * y + z * z) * ni
end

-- A conformal vector scaled so that ni . p = -1, the form of a point.
local function normalized(p)
    return p * (-1 / m.to_number(ni % p))
end

-- The line through two points is the outer product of both with the point at infinity.
local a, b = point(0, 0, 0), point(1, 1, 0)
local line = a ^ b ^ ni
print("line:   " .. m.to_string(line))

-- The unit sphere around the origin, through four of its points.
local sphere = point(1, 0, 0) ^ point(0, 1, 0) ^ point(0, 0, 1) ^ point(-1, 0, 0)

-- Their meet is the pair of points where the line pierces the sphere.
local pair = m.meet(line, sphere)
print("pair:   " .. m.to_string(m.chop(pair, 1e-12)))

-- A point pair P = p ^ q gives its points back as (P -+ sqrt(P P)) (ni . P).
local size = math.sqrt(m.to_number(m.chop(pair * pair, 1e-12)))
local p = normalized((pair - size) * m.lc(ni, pair))
local q = normalized((pair + size) * m.lc(ni, pair))
print("p:      " .. m.to_string(m.chop(p, 1e-12), 4))
print("q:      " .. m.to_string(m.chop(q, 1e-12), 4))

-- A motor: a quarter turn about the e3 axis, then a translation by 2 e3, both made with exp.
local rotor = m.exp(-math.pi / 4 * (e1 ^ e2))
local translator = m.exp(-0.5 * (2 * e3) ^ ni)      -- exactly 1 - e3^ni: its generator squares to 0
print("T:      " .. m.to_string(translator))
local motor = translator * rotor
local moved = m.chop(motor * point(1, 0, 0) * motor:reverse(), 1e-12)
print("moved:  " .. m.to_string(moved, 4))
print("equals (0, 1, 2): " .. tostring(m.to_string(m.chop(moved - point(0, 1, 2), 1e-12)) == "0"))

-- The log gives the motor's generator back, and half of it the motor halfway.
local generator = m.log(motor)
print("log:    " .. m.to_string(m.chop(generator, 1e-12), 4))
local halfway = m.sqrt(motor)
print("half:   " .. m.to_string(m.chop(halfway * point(1, 0, 0) * halfway:reverse(), 1e-12), 4))
