-- Runs one *_test.lua file in the real interpreter: describe/it blocks, a few checks, and an exit
-- status that fails ctest. Returning normally lets the interpreter close the state, so leak checks see it.
local script = assert(arg[1], "usage: lua harness.lua file_test.lua [collector mode]")

-- The same tests run in Lua 5.1 to 5.4 and LuaJIT: portable forms of the library functions that
-- not every version has.
unpack = table.unpack or unpack
function pack(...) return {n = select("#", ...), ...} end
load_text = loadstring or load
-- Makes garbage whose finalizer calls fn at the next collection (5.1 and LuaJIT finalize only userdata).
function garbage_with_finalizer(fn)
    if newproxy then
        getmetatable(newproxy(true)).__gc = fn
    else
        setmetatable({}, {__gc = fn})
    end
end

-- A second argument names a collector mode to run the whole file in (Lua 5.4: "generational").
local mode = arg[2]
if mode then
    collectgarbage(mode)
    assert(collectgarbage(mode) == mode, "the collector does not run in " .. mode .. " mode")
end

local failures, passes = {}, 0
local prefix = {}

function describe(name, body)
    prefix[#prefix + 1] = name
    body()
    prefix[#prefix] = nil
end

function it(name, body)
    local full = table.concat(prefix, " ") .. " " .. name
    local ok, err = xpcall(body, debug.traceback)
    if ok then
        passes = passes + 1
    else
        failures[#failures + 1] = full .. ": " .. tostring(err)
    end
    collectgarbage()
end

local function show(v)
    if type(v) == "string" then return string.format("%q", v) end
    return tostring(v)
end

function check_equal(expected, actual, what)
    if expected ~= actual then
        error((what and (what .. ": ") or "") .. "expected " .. show(expected) .. ", got " .. show(actual), 2)
    end
end

function check_true(value, what)
    if not value then error((what or "condition") .. " is false", 2) end
end

-- The call must raise; the message, without the position prefix that luaL_error adds, must equal
-- the expected text exactly.
function strip_position(message)
    if type(message) ~= "string" then return message end
    return (message:gsub("^[^:\n]*:%d+: ", "", 1))
end

function check_error(expected, fn, ...)
    local ok, err = pcall(fn, ...)
    if ok then error("expected the error " .. show(expected) .. ", but the call succeeded", 2) end
    local got = strip_position(err)
    if got ~= expected then
        error("expected the error " .. show(expected) .. ", got " .. show(err), 2)
    end
end

dofile(script)

for _, f in ipairs(failures) do io.stderr:write("FAIL " .. f .. "\n") end
print(string.format("%s: %d passed, %d failed", script, passes, #failures))
if #failures > 0 then error(#failures .. " test(s) failed", 0) end
