-- Indexing a handle by a name that many locals or temporaries of the caller share, from coroutines
-- (small stacks) at many depths: the lookup takes the innermost one and stays inside the stack.
local m = require "mivex"
local algebras = require "algebras"

m.def_basis{"e1", "e2"}
m.def_sig(algebras.orthonormal)

-- Calls f(...) d levels deep inside a fresh coroutine and returns what it returned.
local function at_depth(d, f, ...)
    local args = pack(...)
    local function deep(k)
        if k == 0 then return f(unpack(args, 1, args.n)) end
        local value = deep(k - 1)
        return value
    end
    local co = coroutine.create(deep)
    local ok, value = coroutine.resume(co, d)
    if not ok then error(value, 0) end
    return value
end

describe("indexing by the name of a Lua variable", function()
    it("finds the innermost of 180 locals of one name", function()
        local h = m("e1")
        local f = load_text("local h = ...\n" .. ("local x = h\n"):rep(179) .. "local x = h * 2\nreturn h.x")
        for d = 0, 100 do
            check_equal("2.00", tostring(at_depth(d, f, h)), "depth " .. d)
        end
    end)

    it("looks through some 230 live temporaries", function()
        local h = m("e1 + e2")
        local f = load_text("local h = ...\nlocal function last(...) return (select(select('#', ...), ...)) end\n" ..
                       "return last(" .. ("h, "):rep(230) .. "h[\"(*temporary)\"])")
        -- The innermost temporary may be a spare register rather than one of the 230 arguments:
        -- the answer is the same at every depth, and either h.h or nil for a value no handle.
        local first = tostring(at_depth(0, f, h))
        check_true(first == "2.00" or first == "nil", "the answer " .. first)
        for d = 1, 100 do
            check_equal(first, tostring(at_depth(d, f, h)), "depth " .. d)
        end
    end)
end)
