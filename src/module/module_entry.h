// The Lua face of mivex: the multivector handle, the handle metatable, the one error-raising routine
// and the module functions. Only src/module sees Lua; the algebra below never sees a lua_State.
#pragma once

#include "module/lua_compat.h"

namespace GeometricAlgebra {
class SumOfBlades;
}

// The block of a full userdata that stands for a multivector. The tag marks the block as a handle;
// the handle owns its multivector, and two handles never share one.
struct MultivectorHandle {
    char tag[5];  // exactly "miVex", no terminator
    GeometricAlgebra::SumOfBlades* multivector;
};

// The global under which a state keeps its handle metatable.
constexpr const char* kHandleMetatableName = "__mivex_userdata_metatable__";
// Size of the buffer every Lua-layer message is formatted into (terminator included).
constexpr int kErrorBufferSize = 2048;

// Formats a message into the fixed buffer (cut to fit) and raises it as a Lua error; never returns.
// The finished text is handed to Lua as data, so a percent sign in a user's string stays one.
[[noreturn]] void RaiseError(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Makes room for `slots` more values on the Lua stack or raises "stack overflow (...)". Every
// function of the binding reserves the room of its pushes before making them.
void ReserveStack(lua_State* L, int slots);
// A lua_CFunction that pushes the Utilities::GrowingText whose address is its light userdata argument.
// Called with lua_pcall while the text's owner is alive: running out of memory while Lua copies the
// text then comes back as a status instead of a jump over the owner. Push this function before the
// text exists (making a C function value allocates in some Lua versions).
int PushGrowingText(lua_State* L);

// Pushes a new handle without multivector, with the handle metatable when one can be found or made.
MultivectorHandle* PushNewHandle(lua_State* L);
// 1 with the handle metatable pushed, or 0 with the stack unchanged.
int PushHandleMetatable(lua_State* L);
// The handle at a stack index, or none. Without a flag only real handles are accepted; with one,
// numbers and strings are converted into a temporary handle pushed on the stack, and the flag says so.
// A handle whose multivector has already been collected is not accepted.
MultivectorHandle* GrabHandle(lua_State* L, int index, bool* pushedTemporary = nullptr);
// Tells the collector that new handles own this many bytes (what a call added to the live bytes): a
// handle is a few bytes to Lua but may own megabytes, and without this the collector would run as if
// they were free, letting dead handles pile up by the thousand. Once the bytes not yet reported pass
// 64 kB, the collector takes an incremental step as for an allocation of that size (it may run
// finalizers, so no C++ object may be alive in the caller's frame). A stopped collector is left alone.
void ReportHandleBytes(lua_State* L, long long bytes);
// Replaces the value on top of the stack by a new scalar handle holding its numeric value.
void ConvertTopToNumberHandle(lua_State* L);
// Replaces the string on top of the stack by a new handle holding the value of the expression it
// holds, compiled and evaluated in the module environment; raises the compilation's errors. When the
// call runs past its limits the new handle holds no multivector and the caller raises the limit's error.
void ConvertTopToStringHandle(lua_State* L);

// The function of that name in the module's registration table (version ... set_limits), or none.
lua_CFunction FindModuleFunction(const char* name);

// Module functions and metamethods, one C function each.
int VersionFunction(lua_State* L);
int FromNumberFunction(lua_State* L);
int FromStringFunction(lua_State* L);
int ToNumberFunction(lua_State* L);
int DefBasisFunction(lua_State* L);
int DefSigFunction(lua_State* L);
int DefBarFunction(lua_State* L);
int ToStringFunction(lua_State* L);
int ToLatexStringFunction(lua_State* L);
int CollectHandle(lua_State* L);
int CloseModule(lua_State* L);

extern "C" __attribute__((visibility("default"))) int luaopen_mivex(lua_State* L);
