-- The script of the failing-allocator host: a preamble, then pieces each run with the N-th Lua
-- allocation failing, for every N. Together the pieces call every function of the module.
m = require "mivex"
m.def_basis{"e1", "e2", "e3", "no", "ni"}
m.def_sig(function(i, j)
    if i <= 3 then return i == j and 1 or 0 end
    if i ~= j and i >= 4 and j >= 4 then return -1 end
    return 0
end)
m.def_bar(function(i) if i == 4 then return 5, 1 elseif i == 5 then return 4, 1 end return i, -1 end)
kept = m("e1 + 2*e2")
a = m("x = $a*e1 + e2^e3 + 3")
--@piece
package.loaded.mivex = nil
local opened = require "mivex"
return tostring(opened.version())
--@piece
m.def_basis{"e1", "e2", "e3", "no", "ni"}
m.def_sig(function(i, j) return i == j and 1 or (i + j == 9 and -1 or 0) end)
m.def_bar(function(i) return i, 1 end)
return m.to_string(m("no*ni + e1"))
--@piece
local b = m("y = x*x + 2.5*$b*e1") + m("#\"z = y - x\"") + m.from_string(3) + m.from_number(2)
return tostring(b)
--@piece
local c = ((a * 2 + a - "e1") ^ m("e3")) % m("e1") .. m("no")
local d = m.gp(a, a) + m.ip(a, "e1") + m.op(a, "e2") + m.sub(a, 2) + m.sum(a, 1) + m.dif("e1", a)
return tostring(c) .. " | " .. tostring(d + m.add(m.version(), "e2"))
--@piece
local d = m.gp_inv(m("e1 + e2"), m("e1 - e2")) / m("2*e3")
local i = m.inverse(m("2*e1 + e2^e3")) + m.left_inverse(m("e1")) + m.right_inverse(m("e2"))
return tostring(d) .. " | " .. tostring(i)
--@piece
local r = m.reverse(m("e1^e2")) + m("no^ni"):bar() + m.neg(m.copy(a)) + -a + m.get_grade_part(a, 1)
local g = m.copy(a)
m.set_grade_part(g, 2, m("e1^e2"))
g[1] = m("e3")
local e1 = m("e1")
local n = m.coef(g, m("e1^e2")) + #m("3*e1 + 4*e2") + m.mag(m("e1")) + a[0] + g.e1 + a[e1]
return tostring(r) .. " | " .. tostring(n) .. " | " .. tostring(g == m("x")) .. " | " ..
       m.to_number(m("2*3")) .. a[0]:tonumber()
--@piece
local c = m("$a*e1^e2 + 2*no + ni")
return m.to_string(c) .. m.to_latex_string(c) .. tostring(c) .. c:latex()
--@piece
-- Handles left to the collector, some under a metatable of the script's with its own collector.
for i = 1, 20 do local t = m.from_number(i) * "e1" end
__mivex_userdata_metatable__ = {__gc = function() end}
for i = 1, 5 do local t = m.from_number(i) end
__mivex_userdata_metatable__ = nil
collectgarbage()
return tostring(kept)
--@piece
-- The toolbox: duals, involutions, products, projections, exponentials, blades and substitutions.
local v, B = m("e1 + 2*e2"), m("e1^e2")
local r = m.dual(B) + m.undual(m("e1")) + m.involute(a) + m.conjugate(a) + m.even(a) + m.odd(a)
r = r + m.comm(v, B) + m.acomm(v, B) + m.lc(v, B) + m.rc(B, v) + m.sp(v, v) + m.norm(v) + m.normalize(v)
r = r + m.project(v, B) + m.reject(v, m("e1")) + m.reflect(v, m("e1")) + m.sandwich(m("e1"), v)
r = r + m.meet(B, m("e2^e3")) + m.join(m("e1"), m("e2")) + m.exp(m("0.5*e1^e2")) + m.sqrt(m("4"))
r = r + m.log(m("2")) + m.deriv(m("$t*$t*e1"), "t") + m.subs(m("$a*e1"), {a = 2}) + m.chop(v)
return tostring(r) .. " | " .. tostring(m.from_blades(m.blades(a))) .. " | " .. #m.grades(a)
