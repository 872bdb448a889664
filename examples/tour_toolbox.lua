-- The toolbox: a named algebra, rotors and translators as exponentials, their logarithms, versors
-- applied by sandwich, reflections, and the meet of two planes.
local m = require "mivex"

-- algebra("cga3") defines e1 e2 e3 no ni (no.ni = -1) and returns the basis vectors.
local e1, e2, e3, no, ni = m.algebra("cga3")
local function point(x, y, z)
    local v = x * e1 + y * e2 + z * e3
    return no + v + 0.5 * (v % v) * ni
end

-- A rotor is the exponential of a bivector: exp(-t/2 e1^e2) turns by t from e1 towards e2. chop drops
-- the rounding residue that cos(pi/4) and sin(pi/4) leave.
local R = m.exp(-math.pi / 4 * (e1 ^ e2))
print(m.sandwich(R, e1))                     --> 0.00*e1 + e2
print(m.chop(m.sandwich(R, e1)))             --> e2
print(m.log(R))                              --> -0.79*e1^e2

-- A translator is the exponential of a null bivector; a motor is a product of both.
local T = m.exp(-0.5 * (2 * e3) * ni)        -- up by 2
print(T)                                     --> 1.00 + -e3^ni
local M = T * R
print(m.chop(m.sandwich(M, point(1, 0, 0))))  --> e2 + 2.00*e3 + 2.50*ni + no
-- Its square root is half the motion: applied twice it is the whole.
local half = m.sqrt(M)
print(m.chop(m.sandwich(half * half, point(1, 0, 0))))   --> e2 + 2.00*e3 + 2.50*ni + no

-- The reflection in the plane z = 0 (whose dual is its normal e3) mirrors a point.
print(m.reflect(point(1, 2, 3), e3))         --> e1 + 2.00*e2 + -3.00*e3 + 7.00*ni + no

-- Planes held directly, as three points and ni; their meet is the line they share.
local planeXY = point(0, 0, 0) ^ point(1, 0, 0) ^ point(0, 1, 0) ^ ni
local planeXZ = point(0, 0, 0) ^ point(1, 0, 0) ^ point(0, 0, 1) ^ ni
local line = m.meet(planeXY, planeXZ)
print(line, point(7, 0, 0) ^ line)           --> e1^ni^no	0
