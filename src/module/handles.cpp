// Multivector handles: creation with the per-state metatable, recognition by tag, conversion of
// numbers into temporary handles, and collection. The operations on handles live elsewhere.
#include <climits>
#include <cstring>

#include "geometry/sum_of_blades.h"
#include "module/dispatcher.h"
#include "module/live_multivectors.h"
#include "module/module_entry.h"

namespace {

constexpr char kHandleTag[5] = {'m', 'i', 'V', 'e', 'x'};

// The metamethods of every handle, set in this order.
const luaL_Reg kHandleMetamethods[] = {
    {"__gc", CollectHandle},
    {"__add", DispatchEntry<OP_SUM>},
    {"__sub", DispatchEntry<OP_DIFFERENCE>},
    {"__mul", DispatchEntry<OP_GEOMETRIC_PRODUCT>},
    {"__mod", DispatchEntry<OP_INNER_PRODUCT>},
    {"__concat", DispatchEntry<OP_INNER_PRODUCT>},
    {"__pow", DispatchEntry<OP_OUTER_PRODUCT>},
    {"__div", DispatchEntry<OP_PRODUCT_WITH_INVERSE>},
    {"__tostring", ToStringFunction},
    {"__index", IndexHandle},
    {"__newindex", NewIndexHandle},
    {"__len", LengthOfHandle},
    {"__unm", DispatchEntry<OP_NEGATE>},
    {"__eq", EqualHandles},
    {nullptr, nullptr},
};

// A string that Lua reads as a number. One with a NUL byte never is (some Lua versions read only up to
// the NUL): it goes to the compiler, which refuses it.
bool IsNumberText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::strlen(text) == length && lua_isnumber(L, index);
}

// A handle exactly when the block is large enough and starts with the tag.
MultivectorHandle* AsHandle(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    if (lua_rawlen(L, index) < sizeof(MultivectorHandle))
        return nullptr;
    auto* handle = static_cast<MultivectorHandle*>(lua_touserdata(L, index));
    if (!handle || std::memcmp(handle->tag, kHandleTag, sizeof kHandleTag) != 0)
        return nullptr;
    return handle;
}

// True for the metatable of another kind of userdata: one registered by name in the registry, as
// libraries register theirs (io's "FILE*"), or one whose collector is a C function other than ours.
// That library's functions would take a handle for its own userdata and read its block as theirs.
// The registry slot remembering the last table that passed the registry walk, so that the walk runs
// once per table a script stores, not once per handle.
const char kCheckedMetatableKey = 0;

// Frees the multivector of the handle at the index, once; anything else is left alone.
void FreeHandleAt(lua_State* L, int index) {
    MultivectorHandle* handle = AsHandle(L, index);
    if (handle && handle->multivector) {
        DeleteHandleMultivector(handle->multivector);
        handle->multivector = nullptr;
    }
}

// The collector a script's table gets in place of its own: the script's function (an upvalue) runs
// first, protected, then the handle is freed whatever that function did; its error is raised after.
int CollectAfterScriptCollector(lua_State* L) {
    ReserveStack(L, 2);
    int status = LUA_OK;
    if (lua_isfunction(L, lua_upvalueindex(1))) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        status = lua_pcall(L, 1, 0, 0);
    }
    FreeHandleAt(L, 1);
    if (status != LUA_OK)
        lua_error(L);
    return 0;
}

bool IsOurCollector(lua_State* L, int index) {
    lua_CFunction f = lua_tocfunction(L, index);
    return f == CollectHandle || f == CollectAfterScriptCollector;
}

bool IsForeignMetatable(lua_State* L, int index) {
    index = lua_absindex(L, index);
    lua_pushliteral(L, "__gc");
    lua_rawget(L, index);
    bool foreignCollector = lua_iscfunction(L, -1) && !IsOurCollector(L, -1);
    lua_pop(L, 1);
    if (foreignCollector)
        return true;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kCheckedMetatableKey);
    bool checked = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    if (checked)
        return false;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, index)) {
            lua_pop(L, 2);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, index);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCheckedMetatableKey);
    return false;
}

}  // namespace

int PushHandleMetatable(lua_State* L) {
    // The globals, the value found there, and the three values the check of a table a script
    // stored needs at most (a field or a registry key with its value).
    ReserveStack(L, 5);
    lua_pushglobaltable(L);
    lua_getfield(L, -1, kHandleMetatableName);
    if (lua_istable(L, -1) && !IsForeignMetatable(L, -1)) {
        // A table a script put there serves as it is, but its collector is always this module's:
        // Lua finalizes a handle only when its metatable has __gc as it is set, and a handle that
        // is never freed by this module leaks its multivector. A collector of the script's own (a
        // function, or true) is kept inside ours, which calls it and then frees the handle.
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushliteral(L, "__gc");
            lua_pushcfunction(L, CollectHandle);
            lua_rawset(L, -3);  // raw: the script's table may have metamethods of its own
        } else if (!IsOurCollector(L, -1)) {
            lua_pushliteral(L, "__gc");
            lua_insert(L, -2);
            lua_pushcclosure(L, CollectAfterScriptCollector, 1);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
        lua_remove(L, -2);
        return 1;
    }
    // Nil, or a value a script stored that is no table or another library's metatable: a fresh table
    // takes its place, so that no handle is ever left without its collector or taken for another
    // library's userdata.
    lua_pop(L, 1);
    lua_createtable(L, 0, 16);
    luaL_setfuncs(L, kHandleMetamethods, 0);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCheckedMetatableKey);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, kHandleMetatableName);
    // When the globals refuse the store, the new table still serves this handle.
    lua_remove(L, -2);
    return 1;
}

MultivectorHandle* PushNewHandle(lua_State* L) {
    ReserveStack(L, 1);
    auto* handle = static_cast<MultivectorHandle*>(lua_newuserdata(L, sizeof(MultivectorHandle)));
    if (!handle)
        return nullptr;
    std::memcpy(handle->tag, kHandleTag, sizeof kHandleTag);
    handle->multivector = nullptr;
    if (PushHandleMetatable(L))
        lua_setmetatable(L, -2);
    return handle;
}

MultivectorHandle* GrabHandle(lua_State* L, int index, bool* pushedTemporary) {
    index = lua_absindex(L, index);
    if (pushedTemporary)
        *pushedTemporary = false;
    if (lua_type(L, index) == LUA_TUSERDATA) {
        MultivectorHandle* handle = AsHandle(L, index);
        return handle && handle->multivector ? handle : nullptr;
    }
    if (!pushedTemporary)
        return nullptr;
    ReserveStack(L, 1);
    if (lua_type(L, index) == LUA_TNUMBER || (lua_type(L, index) == LUA_TSTRING && IsNumberText(L, index))) {
        *pushedTemporary = true;
        lua_pushvalue(L, index);
        ConvertTopToNumberHandle(L);
        return AsHandle(L, -1);
    }
    if (lua_type(L, index) == LUA_TSTRING) {
        *pushedTemporary = true;
        lua_pushvalue(L, index);
        ConvertTopToStringHandle(L);
        return AsHandle(L, -1);
    }
    return nullptr;
}

namespace {

// The bytes handles made since the collector last heard of them, and the amount worth a step.
long long unreportedHandleBytes = 0;
constexpr long long kCollectorReportBytes = 64 * 1024;

}  // namespace

void ReportHandleBytes(lua_State* L, long long bytes) {
    if (bytes <= 0)
        return;
    unreportedHandleBytes += bytes;
    if (unreportedHandleBytes < kCollectorReportBytes)
        return;
    long long kilobytes = unreportedHandleBytes / 1024;
    if (kilobytes > INT_MAX)
        kilobytes = INT_MAX;
    unreportedHandleBytes -= kilobytes * 1024;
#ifdef LUA_GCISRUNNING
    // A script that stopped the collector keeps it stopped; the bytes wait for it to run again. (Lua 5.1
    // cannot tell: there a step restarts a stopped collector, as the script's own step would.)
    if (!lua_gc(L, LUA_GCISRUNNING, 0)) {
        unreportedHandleBytes += kilobytes * 1024;
        return;
    }
#endif
    lua_gc(L, LUA_GCSTEP, static_cast<int>(kilobytes));
}

int CollectHandle(lua_State* L) {
    FreeHandleAt(L, -1);
    return 0;
}
