-- Algebras the Lua tests define: the orthonormal signature and the conformal basis
-- e1, e2, e3 (orthonormal), no, ni (null, no . ni = -1).
local algebras = {}

function algebras.orthonormal(i, j) return i == j and 1 or 0 end

function algebras.conformal(m)
    m.def_basis{"e1", "e2", "e3", "no", "ni"}
    m.def_sig(function(i, j)
        if i <= 3 then return algebras.orthonormal(i, j) end
        if (i == 4 and j == 5) or (i == 5 and j == 4) then return -1 end
        return 0
    end)
end

return algebras
