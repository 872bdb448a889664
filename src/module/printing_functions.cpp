// to_string and to_latex_string: read one handle, print its multivector whole into a growing text and
// push that text. The renderings are the multivector printer's; this file only words the refusals.
#include "module/printing_functions.h"

#include "containers/growing_text.h"
#include "geometry/sum_of_blades.h"
#include "module/guarded_work.h"
#include "module/live_multivectors.h"
#include "module/module_entry.h"
#include "module/toolbox_bindings.h"

namespace {

// One row per printing function: its mode and its messages, word for word.
struct PrintingFunction {
    const char* name;
    ScalarAlgebra::PrintMode mode;
    const char* expectsArgument;
    const char* failedToGrab;
    const char* failedToPrint;
};

const PrintingFunction kToString = {
    "to_string",
    ScalarAlgebra::PRINT_PLAIN,
    "The function \"to_string\" expects 1 argument.",
    "The function \"to_string\" failed to grab its argument.",
    "The function \"to_string\" failed to print the given multivector.",
};

const PrintingFunction kToLatexString = {
    "to_latex_string",
    ScalarAlgebra::PRINT_LATEX,
    "The function \"to_latex_string\" expects 1 argument.",
    "The function \"to_latex_string\" failed to grab its argument.",
    "The function \"to_latex_string\" failed to print the given multivector in latex format.",
};

// Every error below may leave this frame by longjmp. The text lives only inside the guarded work,
// where nothing raises: Lua copies it under a protected call, and any raise comes after it is freed.
int PrintTopHandle(lua_State* L, const PrintingFunction& function) {
    if (lua_gettop(L) < 1)
        RaiseError(L, "%s", function.expectsArgument);
    // An optional number of decimals after the handle.
    int digits = lua_gettop(L) >= 2 && GrabHandle(L, -2) ? TakeDigitsArgument(L, function.name) : -1;
    MultivectorHandle* handle = GrabHandle(L, -1);
    if (!handle)
        RaiseError(L, "%s", function.failedToGrab);
    ReserveStack(L, 2);
    // Pushed before the text exists: in some Lua versions making a C function value allocates.
    lua_pushcfunction(L, PushGrowingText);
    ScalarAlgebra::PrintOptions& options = ScalarAlgebra::CurrentPrintOptions();
    int savedDigits = options.digits;
    if (digits >= 0)
        options.digits = digits;
    bool printed = false;
    int status = LUA_OK;
    const char* failure = RunGuarded([&] {
        ListHandleBlades(handle->multivector);
        Utilities::GrowingText text;
        printed = PrintMultivectorText(*handle->multivector, function.mode, text);
        if (printed) {
            lua_pushlightuserdata(L, &text);
            status = lua_pcall(L, 1, 1, 0);
        }
    });
    options.digits = savedDigits;
    if (failure) {
        RaiseError(L, "%s", failure);
    }
    if (!printed)
        RaiseError(L, "%s", function.failedToPrint);
    if (status != LUA_OK)
        lua_error(L);  // the protected call's own error (out of memory), now that the text is freed
    return 1;
}

}  // namespace

bool PrintMultivectorText(const GeometricAlgebra::SumOfBlades& m, ScalarAlgebra::PrintMode mode,
                          Utilities::GrowingText& text) {
    return m.Print(text, mode);
}

int ToStringFunction(lua_State* L) {
    return PrintTopHandle(L, kToString);
}

int ToLatexStringFunction(lua_State* L) {
    return PrintTopHandle(L, kToLatexString);
}
