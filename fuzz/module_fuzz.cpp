// Fuzz target: the whole module in an embedded Lua 5.2 state, one fresh state per input. The input's
// texts go through from_string, every module function and every operator of a handle, and its program
// part drives a sequence of calls and lifecycle events; each module call must succeed or raise one of
// the module's own messages, within the 2048-character message buffer (a report of from_string, which
// lists every reason, within 64 KiB and its last lines). Closing the state frees everything, which
// the leak checker sees, and checks the guard bytes after every block of Lua's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "module/module_entry.h"

namespace {

// Receives the input: two texts and a program, separated by zero bytes. The texts go through every
// module function and operator; then the program's bytes drive a sequence of calls, collections,
// redefinitions, reopenings, replacements of the handle metatable and lookups of names from crowded
// functions over a pool of values. Returns nothing when every module call behaved, else what went wrong.
const char* const kDriver = R"lua(
local input = ...
local function split(s)
    local i = s and s:find("\0", 1, true)
    if not i then return s, nil end
    return s:sub(1, i - 1), s:sub(i + 1)
end
local a, rest = split(input)
local b, program = split(rest)
b = b or a
program = program or ""

-- The module table is held only by m, so that dropping m makes it garbage.
local function open()
    package.loaded.mivex = nil
    local module = require "mivex"
    package.loaded.mivex = nil
    -- Runaway inputs (nested "#" strings, long products) end at the limits instead of the time-out.
    module.set_limits{steps = 20000, memory = 256 * 2 ^ 20}
    return module
end
local m = open()

local function define(names)
    m.def_basis(names)
    m.def_sig(function(i, j)
        if i <= 3 or i == 6 then return (i == j) and 1 or 0 end
        if i ~= j and i >= 4 and j >= 4 and j <= 5 then return -1 end
        return 0
    end)
    m.def_bar(function(i) if i == 1 then return 6, 1 elseif i == 6 then return 1, -1 end return i, 1 end)
end
define{"e1", "e2", "e3", "no", "ni", "e1b"}

-- The module's messages name the function, except the one of an exponent out of range.
local function is_module_message(text)
    return text:sub(1, 14) == "The function \"" or
        text:find("The power of a variable is out of range: ", 1, true) == 1
end
local problem
local function attempt(f, ...)
    local ok, err = pcall(f, ...)
    if ok or problem then return ok, err end
    if type(err) ~= "string" then
        problem = "an error that is no string: " .. tostring(err)
    else
        -- The position luaL_error puts in front, when the call came from Lua code; a message with
        -- none may itself hold a text such as ":1: ".
        local text = err
        if not is_module_message(text) then text = err:gsub("^[^:\n]*:%d+: ", "", 1) end
        if not is_module_message(text) then
            problem = "an error that is not the module's: " .. err
        elseif text:find("The function \"from_string\" failed to compiled the given expression \"", 1, true) == 1 or
            text:find("The function \"from_string\" failed to evaluate the expression \"", 1, true) == 1 then
            -- A report: the quoted expression, then every reason up to 64 KiB and a line counting the rest.
            if #text > 65536 + 4096 then problem = "a report past 64 KiB: " .. #text end
        elseif #text > 2047 then
            problem = "a message past the 2048-character buffer: " .. #text
        end
    end
    return ok, err
end

local ok, ha = attempt(m.from_string, a)
if not ok then ha = m.from_number(-1.5) end
local hb
ok, hb = attempt(m, b)
if not ok then hb = m.from_number(2) end
local collect = getmetatable(ha).__gc

local names = {"version", "def_basis", "def_sig", "def_bar", "from_string", "to_string",
    "to_latex_string", "from_number", "to_number", "sum", "add", "dif", "sub", "gp", "ip", "op",
    "gp_inv", "coef", "get_grade_part", "set_grade_part", "copy", "neg", "inverse", "right_inverse",
    "left_inverse", "reverse", "mag", "set_limits",
    "involute", "conjugate", "even", "odd", "grades", "lc", "rc", "sp", "comm", "acomm", "bar", "norm",
    "normalize", "sandwich", "project", "reject", "reflect", "dual", "undual", "meet", "join", "exp", "log",
    "sqrt", "blades", "from_blades", "coefs", "subs", "deriv", "chop"}
for _, name in ipairs(names) do
    if name:sub(1, 4) ~= "def_" then
        local f = m[name]
        attempt(f, a)
        attempt(f, ha, b)
        attempt(f, a, hb, ha)
    end
end
local operators = {
    function(x, y) return x + y end, function(x, y) return x - y end, function(x, y) return x * y end,
    function(x, y) return x % y end, function(x, y) return x .. y end, function(x, y) return x ^ y end,
    function(x, y) return x / y end, function(x) return #x end, function(x) return -x end,
    function(x, y) return x[y] end, function(x, y) x[y] = x end, function(x, y) return x == y end,
    function(x) return tostring(x) end, function(x) return x.latex(x) end, function(x) return x.bar(x) end,
    function(x, y) return x.copy(y) end, function(x) return x.tonumber(x) end,
}
for _, operation in ipairs(operators) do
    attempt(operation, ha, b)
    attempt(operation, hb, ha)
end
for _, h in ipairs{ha, hb} do
    local printed, plain = attempt(m.to_string, h)
    if printed and #plain > 1023 then problem = "a plain text past its buffer: " .. #plain end
    local latexPrinted, latex = attempt(m.to_latex_string, h)
    if latexPrinted and #latex > 2047 then problem = "a LaTeX text past its buffer: " .. #latex end
end

-- A sum of some 40 blades by additions, the input's values among them: past 32 blades a sum shares
-- the blades of its operands, and every reader of it puts them back into a list.
local big = hb
do
    local list = {"e1", "e2", "e3", "no", "ni", "e1b"}
    for k = 1, 44 do
        local text = {}
        for i = 1, 6 do
            if math.floor(k * 37 / 2 ^ (i - 1)) % 2 == 1 then text[#text + 1] = list[i] end
        end
        local term = k % 8 == 0 and ha or (#text > 0 and table.concat(text, "^") or "1")
        local ok, v = attempt(function() return k % 5 == 0 and big - term or big + term end)
        if ok then big = v end
    end
end

local pool = {ha, hb, a, b, 0 / 0, 1 / 0, io.stdout, {}, 3, m.from_number(0),
    function(i, j) return 1 end, function(i) return i, -1 end, {steps = 300}, {memory = 30000}, big}
local position = 1
local function byte()
    local c = program:byte(position) or 0
    position = position + 1
    return c
end
local function pick() return pool[byte() % #pool + 1] end
local function keep(ok, v)
    if not ok or v == nil then return end
    if #pool < 24 then pool[#pool + 1] = v else pool[byte() % #pool + 1] = v end
end
-- A function of the script with `count` locals of one name, or as many live temporaries, indexes the
-- handle h by that name from a coroutine `depth` calls deep: the lookup of the name meets every one
-- of them, on a stack that has only the room the frames asked for.
local function crowded_lookup(h, count, depth, temporaries)
    local source
    if temporaries then
        source = "local h = ...\nreturn select('#', " .. ("h, "):rep(math.min(count, 240)) .. "h['(*temporary)'])"
    else
        source = "local h = ...\n" .. ("local x = h\n"):rep(math.min(count, 190)) .. "return h.x"
    end
    local f = assert(load(source))
    local function deep(d)
        if d == 0 then return f(h) end
        local result = deep(d - 1)
        return result
    end
    -- Any error ends the coroutine: the handle metatable may have been replaced by one without __index.
    coroutine.resume(coroutine.create(deep), depth)
end

local odd = {"", "b", "xb", "nob", "e1", 1, -2.5, 1 / 0, string.rep("q", 511), string.rep("r", 512)}
local values = {1, -1, 0, 0 / 0, 1 / 0, "2", "x", nil}
local collecting = false
local steps = 0
while position <= #program and steps < 64 do
    steps = steps + 1
    local op = byte() % 17
    if op == 0 then
        keep(attempt(m.from_string, (byte() % 2 == 0) and a or b))
    elseif op == 1 then
        keep(attempt(m[names[byte() % #names + 1]], pick(), pick(), pick()))
    elseif op == 2 then
        collectgarbage()
    elseif op == 3 then
        -- The handle collector called by hand, on any value.
        pcall(collect, pick())
    elseif op == 4 then
        local choice = byte() % 4
        if choice == 0 then __mivex_userdata_metatable__ = nil
        elseif choice == 1 then rawset(_G, "__mivex_userdata_metatable__", {})
        elseif choice == 2 then rawset(_G, "__mivex_userdata_metatable__", 42)
        else rawset(_G, "__mivex_userdata_metatable__", getmetatable(pick())) end
    elseif op == 5 then
        local basis, count = {}, byte() % 8
        for i = 1, count do basis[i] = odd[byte() % #odd + 1] end
        for word in a:gmatch("[%a][%w_]*") do if #basis < 12 then basis[#basis + 1] = word end end
        attempt(m.def_basis, basis)
    elseif op == 6 then
        local value = values[byte() % #values + 1]
        attempt(m.def_sig, function(i, j) if i == j then return value end return 0 end)
    elseif op == 7 then
        local index, sign = values[byte() % #values + 1], values[byte() % #values + 1]
        attempt(m.def_bar, function(i) if index == 1 then return i, sign end return index, sign end)
    elseif op == 8 then
        -- A new module table; the old one is garbage from here on.
        m = open()
    elseif op == 9 then
        collecting = not collecting
        setmetatable(_G, collecting and {__newindex = function(t, k, v)
            rawset(t, k, v)
            collectgarbage()
        end} or nil)
    elseif op == 10 then
        -- A finalizer that frees a value by hand in whichever collection comes next.
        local v = pick()
        setmetatable({}, {__gc = function() pcall(collect, v) end})
    elseif op == 11 then
        pcall(operators[byte() % #operators + 1], pick(), pick())
    elseif op == 12 then
        keep(attempt(m.from_string, pick()))
    elseif op == 13 then
        local meta = getmetatable(m)
        if meta then pcall(meta.__gc, m) end
    elseif op == 14 then
        -- The functions stay reachable, the module table does not: its collection closes the module.
        local functions = {}
        for k, v in pairs(m) do functions[k] = v end
        m = functions
    elseif op == 16 then
        local h = pick()
        if type(h) ~= "userdata" then h = ha end
        crowded_lookup(h, byte(), byte() % 101, byte() % 2 == 1)
    else
        attempt(define, {"e1", "e2", "e3", "no", "ni", "e1b"})
    end
end
setmetatable(_G, nil)
return problem
)lua";

// The Lua library is not instrumented, so a value it pushes past the room of a stack is no sanitizer
// report: every block of Lua's is followed by guard bytes, checked whenever it is resized or freed.
constexpr std::size_t kGuardBytes = 64;
// Any value but zero would do for the common case of a stray zero, which must change the guard to
// be noticed. Checking and filling both use this constant, so the two cannot disagree.
constexpr unsigned char kGuardByte = 0xA5;

// The allocator handed to lua_newstate, so every request of the state to allocate, resize or free
// comes through here. The guard sits behind the block with no header in front, so Lua gets the
// pointer of malloc's family unchanged, with its alignment. Lua never learns of the extra 64
// bytes: sizes in both directions are the ones it asked for. The first parameter is the user
// pointer given to lua_newstate, null here and unused.
void* GuardedAllocate(void*, void* block, std::size_t oldSize, std::size_t newSize) {
    // For a new block Lua passes null, and oldSize then tells the kind of object being made
    // instead of a size, so it must not be used as an offset.
    if (block) {
        // Lua hands back the exact size it last asked for, which is where the guard starts. For a
        // block of 40 bytes the guard is bytes 40 to 103. This check has to come before realloc or
        // free, since afterwards the old block may be gone.
        const unsigned char* guard = static_cast<unsigned char*>(block) + oldSize;
        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            // One changed byte is enough. The loop runs upwards, so it stops at the changed byte
            // nearest to the end of the block.
            if (guard[i] != kGuardByte) {
                std::fprintf(stderr, "a write past the end of a Lua block of %zu bytes\n", oldSize);
                // Aborting here, not returning null, keeps damage to the heap from passing as a
                // plain lack of memory, which Lua would try to survive.
                std::abort();
            }
        }
    }
    // Lua's allocator contract makes a new size of zero a request to free, answered with null.
    // Without this case realloc would be asked for the 64 guard bytes and return a block that Lua
    // never frees. A null block with size zero is harmless too, as free accepts null.
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // The guard is added to each request, so growing from 40 to 100 bytes asks for 164. A null
    // block makes realloc act as malloc, which lets one call serve both new and resized blocks.
    auto* resized = static_cast<unsigned char*>(std::realloc(block, newSize + kGuardBytes));
    // The guard must be written anew at the new end after each resize. Growing from 40 to 100
    // leaves the old guard inside the block as contents Lua has yet to fill, and sets bytes 100 to
    // 163; shrinking from 100 to 40 sets bytes 40 to 103. On failure the old block still exists
    // with its old guard, so nothing may be written.
    if (resized)
        std::memset(resized + newSize, kGuardByte, kGuardBytes);
    // Null tells Lua that the request failed. It then collects garbage and tries once more before
    // raising a memory error, and keeps using the old block meanwhile.
    return resized;
}

// Lua calls this for an error raised outside any protected call, with the error value on top of
// the stack. In this target that concerns the setup calls below, such as opening the libraries,
// because the driver itself runs under lua_pcall.
int Panic(lua_State* L) {
    std::fprintf(stderr, "unprotected Lua error: %s\n", lua_tostring(L, -1));
    std::abort();
}

}  // namespace

// libFuzzer calls this once per input, by its unmangled C name. The stack is kept in a strict
// order: the compiled driver is pushed first and stays at the bottom while the module is
// registered above it, then the input goes on top as its one argument, and lua_pcall replaces both
// with a single result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = lua_newstate(GuardedAllocate, nullptr);
    // Null means the state could not be allocated. That says nothing about the module, so the
    // input is passed over.
    if (!L)
        return 0;
    // Set before the first call that can raise an error, so that such an error is printed before
    // the process ends.
    lua_atpanic(L, Panic);
    // The driver needs the standard libraries, among them string, table, math, io and coroutine,
    // and the package library gives it require.
    luaL_openlibs(L);
    // This only compiles the driver and leaves it as a function on the stack. The text is the same
    // for every input, so a failure here is a syntax error in the driver and not a finding about
    // the module.
    if (luaL_loadstring(L, kDriver) != LUA_OK) {
        std::fprintf(stderr, "driver: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    // require "mivex" opens the module from here, as often as the program asks.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "_PRELOAD");
    // The table "_PRELOAD" of the registry is the one Lua code sees as package.preload. require
    // looks there before it searches any path, so the linked-in module is opened and no library
    // file from the disk.
    lua_pushcfunction(L, luaopen_mivex);
    // The index -2 is the preload table, below the function just pushed. The call pops the
    // function, and the lua_pop after it removes the table, which brings the driver back to the
    // top.
    lua_setfield(L, -2, "mivex");
    lua_pop(L, 1);
    // The length is passed because the input may hold zero bytes, which the driver uses as
    // separators. The bytes "e1", 0, "e2", 0, 2 give the texts "e1" and "e2" and a program of one
    // byte, whose operation 2 is a full collection. Without a zero byte both texts are the whole
    // input and the program is empty.
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    // There are two ways to fail: an error that escapes the driver, or a normal return of the
    // problem text it noted. Either way the value to print is on top of the stack. Only a
    // successful call that returns nil counts as good behavior.
    if (lua_pcall(L, 1, 1, 0) != LUA_OK || !lua_isnil(L, -1)) {
        // The driver's own definitions never fail, so any error here is the module misbehaving.
        std::fprintf(stderr, "module misbehaved: %s\n", lua_tostring(L, -1));
        // The abort is what makes the fuzzer record the input as a crash and keep it.
        std::abort();
    }
    // Finalizers still outstanding run here, including those of handles and of the module table,
    // so module code is executed even after the driver has returned. The result left on the stack
    // needs no pop, as it goes with the state.
    lua_close(L);
    return 0;
}
