-- Lifetimes at the Lua boundary: handles that outlive their module table, the module opened more
-- than once, the handle metatable global replaced, and collections that run in the middle of a call.
-- Under the sanitizer build the state's close shows any leak, double free or use after free.

-- A newly opened module: require runs luaopen_mivex again once the loaded entry is gone.
local function open()
    package.loaded.mivex = nil
    local m = require "mivex"
    package.loaded.mivex = nil
    return m
end

local closed = "The function \"%s\" has no module environment: its module was closed."

local function full_collect()
    collectgarbage()
    collectgarbage()
end

describe("a collection inside a call", function()
    it("that closes the module while from_string makes its handle is refused, not crashed", function()
        local from_string = open().from_string  -- the module table is garbage from here on
        -- Storing the new handle metatable into the globals runs this metamethod, and the collection
        -- it starts finalizes the module table before the string is compiled.
        __mivex_userdata_metatable__ = nil
        setmetatable(_G, {__newindex = function(t, k, v)
            rawset(t, k, v)
            full_collect()
        end})
        local ok, err = pcall(from_string, "1")
        setmetatable(_G, nil)
        check_equal(false, ok)
        check_equal(closed:format("from_string"), strip_position(err))
        check_error(closed:format("from_string"), from_string, "2")
    end)
end)

-- Runs f while every store of a new global (the handle metatable's, when the global is nil) runs a
-- full collection; gives pcall's results.
local function collecting_on_new_handle(f, ...)
    __mivex_userdata_metatable__ = nil
    setmetatable(_G, {__newindex = function(t, k, v)
        rawset(t, k, v)
        full_collect()
    end})
    local results = pack(pcall(f, ...))
    setmetatable(_G, nil)
    return unpack(results, 1, results.n)
end

describe("a finalizer that frees an argument by hand during an operation", function()
    local grab = "The function \"%s\" failed to grab argument %d.  Is it the right type?"

    local function prepare()
        local m = open()
        m.def_basis{"e1", "e2"}
        m.def_sig(function(i, j) return i == j and 1 or 0 end)
        local h = m("e1 + e2")
        local collect = getmetatable(h).__gc
        -- Garbage at once; its finalizer runs in the next collection.
        garbage_with_finalizer(function() collect(h) end)
        return m, h
    end

    it("while the result is made is refused, not read after the free", function()
        local m, h = prepare()
        local ok, err = collecting_on_new_handle(m.gp, h, h)
        check_equal(false, ok)
        check_equal(grab:format("gp", 1), strip_position(err))
        check_error(grab:format("gp", 1), m.gp, h, 1)
    end)

    it("while a later string argument is compiled is refused too", function()
        local m, h = prepare()
        local ok, err = collecting_on_new_handle(m.set_grade_part, h, 1, "e2")
        check_equal(false, ok)
        check_equal(grab:format("set_grade_part", 1), strip_position(err))
    end)
end)

describe("the module table's collector called by hand", function()
    it("closes the module once; the real collection later frees nothing twice", function()
        local m = open()
        local h = m.from_number(2)
        getmetatable(m).__gc(m)
        getmetatable(m).__gc("anything")
        check_error(closed:format("from_string"), m.from_string, "1")
        check_error(closed:format("def_sig"), m.def_sig, function() return 1 end)
        check_equal("4.00", tostring(h * h))
        m = nil
        full_collect()
        check_equal("2.00", tostring(h))
    end)
end)

describe("the handle metatable global", function()
    it("replaced by a table serves new handles, which are still collected", function()
        local m = open()
        __mivex_userdata_metatable__ = nil
        local old = m.from_number(1)
        local replacement = {__index = function() return "replaced" end}
        __mivex_userdata_metatable__ = replacement
        local h = m.from_number(3)
        check_true(getmetatable(h) == replacement, "the new handle's metatable is the script's table")
        check_equal("replaced", h.anything)
        check_equal("3.00", m.to_string(h))
        check_equal("4.00", m.to_string(m.sum(h, 1)))
        -- Without a collector in the table the handle's multivector could never be freed.
        check_equal("function", type(rawget(replacement, "__gc")))
        check_equal("2.00", m.to_string(old + 1), "existing handles keep their metatable")
        __mivex_userdata_metatable__ = nil
    end)

    it("replaced by a table with a collector of its own keeps that collector", function()
        local m = open()
        __mivex_userdata_metatable__ = nil
        local collected = 0
        local own = {__gc = function() collected = collected + 1 end}
        -- The script's collector frees nothing; the handle is collected through the module's own
        -- metatable afterwards, so nothing leaks either way.
        local real = getmetatable(m.from_number(0))
        own.__gc = function(h) collected = collected + 1; real.__gc(h) end
        __mivex_userdata_metatable__ = own
        m.from_number(5)
        __mivex_userdata_metatable__ = nil
        full_collect()
        check_equal(1, collected)
    end)

    it("replaced by a table with a collector of the script's own still frees every handle", function()
        local m = open()
        local collected = 0
        local owns = {
            function() collected = collected + 1 end,  -- frees nothing itself
            true,                                       -- marks for finalization only
            function()  -- fails once
                collected = collected + 1
                if collected == 5 then error("the script's collector fails") end
            end,
        }
        for _, own in ipairs(owns) do
            local table = {__gc = own}
            __mivex_userdata_metatable__ = table
            for i = 1, 3 do m.from_number(i) end
            check_true(rawget(table, "__gc") ~= own, "the collector is the module's")
            check_equal("5.00", m.to_string(m.sum(m.from_number(2), 3)), "handles still compute")
            __mivex_userdata_metatable__ = nil
            -- An error of a collector may reach the collecting call (or be a warning): either way,
            -- the handles are freed, which the close of the state checks.
            pcall(full_collect)
            pcall(full_collect)
        end
        -- Six handles per table: three numbers, the 2 and the 3 of the sum, and the sum.
        check_equal(12, collected, "the script's functions ran once per handle")
    end)

    it("set to nil is made afresh with every metamethod", function()
        local m = open()
        local before = m.from_number(1)
        local first = __mivex_userdata_metatable__
        __mivex_userdata_metatable__ = nil
        local h = m.from_number(2)
        local fresh = __mivex_userdata_metatable__
        check_equal("table", type(fresh))
        check_true(fresh ~= first, "a new table")
        check_true(getmetatable(h) == fresh)
        check_true(getmetatable(before) == first, "existing handles keep the old table")
        check_equal("3.00", tostring(h + before))
    end)

    it("holding another library's metatable is replaced, never installed", function()
        local m = open()
        local file_meta = getmetatable(io.stdout)
        -- A file's metatable is registered by name; the module table's has a collector of its own.
        for i, meta in ipairs{file_meta, getmetatable(m)} do
            __mivex_userdata_metatable__ = meta
            local h = m.from_number(2)
            check_true(getmetatable(h) ~= meta, "metatable " .. i .. " is not installed")
            check_true(__mivex_userdata_metatable__ ~= meta, "a fresh table replaced metatable " .. i)
            check_equal("4.00", tostring(h * 2))
            -- A file's methods never see a handle.
            check_equal(nil, rawget(getmetatable(h), "read"))
        end
        check_equal("file", io.type(io.stdout), "the file metatable is left as it was")
        check_equal(nil, rawget(file_meta, "__add"))
        -- A script's own table that has a metatable itself is still used as given.
        local own = setmetatable({}, {})
        __mivex_userdata_metatable__ = own
        check_true(getmetatable(m.from_number(1)) == own)
        __mivex_userdata_metatable__ = nil
        full_collect()
    end)

    it("holding a value that is no table is replaced, never installed", function()
        local m = open()
        for _, value in ipairs{42, "metatable", true, print, coroutine.create(function() end), io.stdout} do
            __mivex_userdata_metatable__ = value
            local h = m.from_number(2)
            check_equal("table", type(__mivex_userdata_metatable__), type(value))
            check_true(getmetatable(h) == __mivex_userdata_metatable__, type(value))
            check_equal("4.00", tostring(h * 2), type(value))
        end
    end)
end)

describe("handles that outlive their module table", function()
    it("still print and compute, and refuse what needs the module's environment", function()
        local m = open()
        m.def_basis{"e1", "e2"}
        m.def_sig(function(i, j) return i == j and 1 or 0 end)
        local h = m("e1 + 2*e2")
        local from_string, def_basis, gp = m.from_string, m.def_basis, m.gp
        check_equal("5.00", tostring(gp(h, h)))
        m = nil
        full_collect()
        check_equal("e1 + 2.00*e2", tostring(h))
        check_equal("1.00 + e1 + 2.00*e2", tostring(h + 1))
        -- The names are no longer defined anywhere: every inner product is 0.
        check_equal("0", tostring(gp(h, h)))
        check_equal("e_{1} + 2e_{2}", h.latex(h))
        check_error(closed:format("from_string"), from_string, "e1")
        check_error(closed:format("from_string"), function() return h + "e1" end)
        check_error(closed:format("def_basis"), def_basis, {"x"})
    end)
end)

describe("the module opened twice in one state", function()
    it("works in the newest environment and frees each environment once", function()
        local first = open()
        local second = open()
        -- Every module function works on the newest environment, whichever table it came from.
        first.def_basis{"a", "b"}
        first.def_sig(function(i, j) return i == j and 2 or 0 end)
        check_equal("2.00", tostring(second("a*a")))
        local h = first("a + b")
        second = nil
        full_collect()
        -- The newest environment is gone; the older one is no longer the module's environment.
        check_error(closed:format("from_string"), first.from_string, "1")
        check_equal("a + b", tostring(h))
        first = nil
        full_collect()
        check_equal("a + b", tostring(h))
    end)

    it("collected in any order with handles made under each", function()
        local tables, handles = {}, {}
        for i = 1, 4 do
            tables[i] = open()
            tables[i].def_basis{"v" .. i}
            handles[i] = tables[i]("2*v" .. i)
        end
        for _, i in ipairs{2, 4, 1, 3} do
            tables[i] = nil
            full_collect()
            check_equal("2.00*v" .. i, tostring(handles[i]))
        end
        -- Handles, and the last module table kept below, are left for the state's close to collect.
        keep_for_close = {handles, open()}
        keep_for_close[2].def_basis{"late"}
        keep_for_close[3] = keep_for_close[2]("late ^ late + 1")
    end)
end)

describe("handles no collector frees", function()
    it("made by a finalizer that runs when the state closes are freed with the module", function()
        local m = open()
        m.def_basis{"e1"}
        -- Reachable to the end: its finalizer runs in the last collection of lua_close, and the
        -- handles it makes then are never finalized. The close of the state shows any leak.
        closing_keeper = setmetatable({}, {__gc = function()
            made_at_close = {m.from_number(7), m("2*e1") * 3, m.copy(m.from_number(1))}
        end})
        check_equal("table", type(getmetatable(closing_keeper)))
    end)
end)
