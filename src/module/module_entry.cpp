// The module entry: the registration table of module functions, the module table's metatable, the
// error-raising routine, and the small functions version, from_number and to_number.
#include "module/module_entry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "containers/growing_text.h"
#include "geometry/sum_of_blades.h"
#include "module/dispatcher.h"
#include "module/guarded_work.h"
#include "module/limits_functions.h"
#include "module/live_multivectors.h"
#include "module/module_environment.h"
#include "module/toolbox_bindings.h"
#include "scalar/common_factors.h"

void RaiseError(lua_State* L, const char* format, ...) {
    char message[kErrorBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts an over-long message to the buffer and always terminates it.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The call ends here: work after it (a finalizer, a function that sets no limits) is not charged
    // to this call's budget.
    EndLimitedCall();
    luaL_error(L, "%s", message);
    // luaL_error does not return (it jumps to the nearest protected call), though it is not declared so.
    __builtin_unreachable();
}

void ReserveStack(lua_State* L, int slots) {
    luaL_checkstack(L, slots, "no room on the Lua stack for the values of a mivex function");
}

int PushGrowingText(lua_State* L) {
    const auto* text = static_cast<const Utilities::GrowingText*>(lua_touserdata(L, 1));
    lua_pushlstring(L, text->c_str(), text->size());
    return 1;
}

int VersionFunction(lua_State* L) {
    ReserveStack(L, 1);
    // The version travels as a single-precision value: Lua sees 0.800000011920928955078125.
    lua_pushnumber(L, static_cast<double>(0.8f));
    return 1;
}

void ConvertTopToNumberHandle(lua_State* L) {
    double x = lua_tonumberx(L, -1, nullptr);  // a value that does not convert reads as 0
    lua_pop(L, 1);
    MultivectorHandle* handle = PushNewHandle(L);
    if (!handle)
        RaiseError(L, "The function \"from_number\" failed to create a new multi-vector value on the stack.");
    if (const char* failure = RunGuarded([&] {
            handle->multivector = NewHandleMultivector();
            handle->multivector->AssignNumber(x);
        })) {
        RaiseError(L, "%s", failure);
    }
}

int FromNumberFunction(lua_State* L) {
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"from_number\" expects an argument.");
    ConvertTopToNumberHandle(L);
    return 1;
}

namespace {

enum class ToNumberOutcome { Converted, NotScalar, NotANumber };

// Drops the zero blades of the argument in place and reads the scalar that remains.
ToNumberOutcome ConvertToNumber(GeometricAlgebra::SumOfBlades& m, double& value) {
    m.RemoveZeroBlades();
    for (auto* it = m.blades.head; it; it = it->next) {
        if (static_cast<GeometricAlgebra::Blade*>(it)->Grade() != 0)
            return ToNumberOutcome::NotScalar;
    }
    if (!m.GetNumber(value))
        return ToNumberOutcome::NotANumber;
    // A symbolic coefficient such as $a has no numeric value: refuse it rather than answer 0.
    if (m.blades.count == 1 &&
        !static_cast<GeometricAlgebra::Blade*>(m.blades.head)->coefficient.GetNumber(value)) {
        return ToNumberOutcome::NotANumber;
    }
    return ToNumberOutcome::Converted;
}

}  // namespace

int ToNumberFunction(lua_State* L) {
    if (lua_gettop(L) < 1)
        RaiseError(L, "The function \"to_number\" expects an argument.");
    MultivectorHandle* handle = GrabHandle(L, -1);
    if (!handle)
        RaiseError(L, "The function \"to_number\" failed to grab its argument as a multi-vector.");
    ReserveStack(L, 1);
    double value = 0.0;
    ToNumberOutcome outcome = ToNumberOutcome::NotANumber;
    if (const char* failure = RunGuarded([&] {
            ListHandleBlades(handle->multivector);
            outcome = ConvertToNumber(*handle->multivector, value);
        }))
        RaiseError(L, "%s", failure);
    switch (outcome) {
        case ToNumberOutcome::NotScalar:
            RaiseError(L,
                       "The function \"to_number\" requires its multi-vector argument to be homogeneous of "
                       "grade zero.");
        case ToNumberOutcome::NotANumber:
            RaiseError(L,
                       "The function \"to_number\" encountered an internal error while trying to convert a "
                       "scalar to a Lua number.");
        case ToNumberOutcome::Converted:
            break;
    }
    lua_pushnumber(L, value);
    return 1;
}

int CloseModule(lua_State* L) {
    // Each module table destroys the environment it was opened with, once.
    auto* environment = static_cast<MivexEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (environment) {
        DestroyModuleEnvironment(environment);
        ScalarAlgebra::ReleasePolynomialCaches();
        ReserveStack(L, 1);
        lua_pushnil(L);
        lua_replace(L, lua_upvalueindex(1));
    }
    return 0;
}

namespace {

// The module table, filled in this order.
const luaL_Reg kModuleFunctions[] = {
    {"version", VersionFunction},
    {"def_basis", DefBasisFunction},
    {"def_sig", DefSigFunction},
    {"def_bar", DefBarFunction},
    {"from_string", FromStringFunction},
    {"to_string", ToStringFunction},
    {"to_latex_string", ToLatexStringFunction},
    {"from_number", FromNumberFunction},
    {"to_number", ToNumberFunction},
    {"sum", DispatchEntry<OP_SUM>},
    {"add", DispatchEntry<OP_SUM>},
    {"dif", DispatchEntry<OP_DIFFERENCE>},
    {"sub", DispatchEntry<OP_DIFFERENCE>},
    {"gp", DispatchEntry<OP_GEOMETRIC_PRODUCT>},
    {"ip", DispatchEntry<OP_INNER_PRODUCT>},
    {"op", DispatchEntry<OP_OUTER_PRODUCT>},
    {"gp_inv", DispatchEntry<OP_PRODUCT_WITH_INVERSE>},
    {"coef", DispatchEntry<OP_COEFFICIENT>},
    {"get_grade_part", DispatchEntry<OP_GET_GRADE_PART>},
    {"set_grade_part", DispatchEntry<OP_SET_GRADE_PART>},
    {"copy", DispatchEntry<OP_COPY>},
    {"neg", DispatchEntry<OP_NEGATE>},
    {"inverse", DispatchEntry<OP_INVERT_RIGHT>},
    {"right_inverse", DispatchEntry<OP_INVERT_RIGHT>},
    {"left_inverse", DispatchEntry<OP_INVERT_LEFT>},
    {"reverse", DispatchEntry<OP_REVERSE>},
    {"mag", DispatchEntry<OP_MAGNITUDE>},
    {"set_limits", SetLimitsFunction},
    {nullptr, nullptr},
};

constexpr int kModuleFunctionCount = 28;

}  // namespace

lua_CFunction FindModuleFunction(const char* name) {
    for (const luaL_Reg* f = kModuleFunctions; f->name; ++f) {
        if (std::strcmp(f->name, name) == 0)
            return f->func;
    }
    return nullptr;
}

extern "C" int luaopen_mivex(lua_State* L) {
    // Every Lua allocation comes before the environment is made: once it exists nothing can fail,
    // so a Lua error here never leaves an environment that no collector would destroy.
    ReserveStack(L, 4);
    lua_createtable(L, 0, kModuleFunctionCount + ToolboxFunctionCount() + 1);
    luaL_setfuncs(L, kModuleFunctions, 0);
    RegisterToolboxFunctions(L);
    // The release, as Lua modules name theirs; version() stays 0.8 for the scripts that read it.
    lua_pushliteral(L, "mivex " MIVEX_VERSION);
    lua_setfield(L, -2, "_VERSION");

    lua_createtable(L, 0, 2);
    lua_pushnil(L);  // the environment's place, filled below
    lua_pushcclosure(L, CloseModule, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__gc");
#if LUA_VERSION_NUM < 502
    // Lua 5.1 and LuaJIT finalize only userdata: a block that only the metatable's __call holds
    // carries the same collector, so collecting the module table destroys the environment there too.
    ReserveStack(L, 3);
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, FromStringFunction, 1);
#else
    lua_pushcfunction(L, FromStringFunction);
#endif
    lua_setfield(L, -3, "__call");
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -4);  // the module table, the metatable, the collector

    MivexEnv* environment = nullptr;
    if (const char* failure = RunGuarded([&] { environment = CreateModuleEnvironment(); }))
        RaiseError(L, "%s", failure);
    lua_pushlightuserdata(L, environment);
    lua_setupvalue(L, -2, 1);
    lua_pop(L, 2);
    moduleEnvironment = environment;
    return 1;
}
