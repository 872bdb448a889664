// Fuzz target: the whole module in an embedded Lua 5.2 state, one fresh state per input. The input's
// texts (split at zero bytes) go through from_string, every module function and every operator of a
// handle; each call must succeed or raise one of the module's own messages, within the 2048-character
// message buffer. Closing the state frees everything, which the leak checker sees.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "module/module_entry.h"

namespace {

// Receives the module and the texts; returns nothing when every call behaved, else what went wrong.
const char* const kDriver = R"lua(
local m, a, b = ...
b = b or a
m.def_basis{"e1", "e2", "e3", "no", "ni", "e1b"}
m.def_sig(function(i, j)
    if i <= 3 or i == 6 then return (i == j) and 1 or 0 end
    if i ~= j and i >= 4 and j >= 4 and j <= 5 then return -1 end
    return 0
end)
m.def_bar(function(i) if i == 1 then return 6, 1 elseif i == 6 then return 1, -1 end return i, 1 end)

local problem
local function attempt(f, ...)
    local ok, err = pcall(f, ...)
    if ok or problem then return ok, err end
    if type(err) ~= "string" then
        problem = "an error that is no string: " .. tostring(err)
    else
        local text = err:gsub("^[^:\n]*:%d+: ", "", 1)
        if text:sub(1, 14) ~= "The function \"" then
            problem = "an error that is not the module's: " .. err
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

local names = {"sum", "add", "dif", "sub", "gp", "ip", "op", "gp_inv", "coef", "get_grade_part",
    "set_grade_part", "copy", "neg", "inverse", "right_inverse", "left_inverse", "reverse", "mag",
    "to_string", "to_latex_string", "to_number", "from_number", "from_string"}
for _, name in ipairs(names) do
    local f = m[name]
    attempt(f, a)
    attempt(f, ha, b)
    attempt(f, a, hb, ha)
end
local operations = {
    function() return ha + b end, function() return b - ha end, function() return ha * hb end,
    function() return ha % b end, function() return ha .. b end, function() return b ^ ha end,
    function() return ha / hb end, function() return #ha end, function() return -ha end,
    function() return ha[b] end, function() return ha[1] end, function() return ha[hb] end,
    function() ha[2] = b end, function() ha[b] = hb end, function() return ha == hb end,
    function() return tostring(ha) end, function() return ha.latex(ha) end,
    function() return ha.bar(ha) end, function() return ha.copy(hb) end,
    function() return ha.tonumber(ha) end,
}
for _, operation in ipairs(operations) do attempt(operation) end
for _, h in ipairs{ha, hb} do
    local printed, plain = attempt(m.to_string, h)
    if printed and #plain > 1023 then problem = "a plain text past its buffer: " .. #plain end
    local latexPrinted, latex = attempt(m.to_latex_string, h)
    if latexPrinted and #latex > 2047 then problem = "a LaTeX text past its buffer: " .. #latex end
end
return problem
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    luaL_openlibs(L);
    if (luaL_loadstring(L, kDriver) != LUA_OK) {
        std::fprintf(stderr, "driver: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    luaL_requiref(L, "mivex", luaopen_mivex, 0);
    // Up to two texts, separated by a zero byte.
    const char* text = reinterpret_cast<const char*>(data);
    size_t first = 0;
    while (first < size && data[first] != 0)
        ++first;
    lua_pushlstring(L, text, first);
    int arguments = 2;
    if (first < size) {
        lua_pushlstring(L, text + first + 1, size - first - 1);
        ++arguments;
    }
    if (lua_pcall(L, arguments, 1, 0) != LUA_OK || !lua_isnil(L, -1)) {
        // The driver's own definitions never fail, so any error here is the module misbehaving.
        std::fprintf(stderr, "module misbehaved: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    lua_close(L);
    return 0;
}
