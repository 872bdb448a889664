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
