// to_string and to_latex_string: read one handle, print its multivector into a fixed buffer, push the
// text. The renderings are the multivector printer's; this file only bounds them and words refusals.
#include "module/printing_functions.h"

#include "geometry/sum_of_blades.h"
#include "module/guarded_work.h"
#include "module/module_entry.h"
#include "module/toolbox_bindings.h"

namespace {

// One row per printing function: its mode, its buffer and its messages, word for word.
struct PrintingFunction {
    const char* name;
    ScalarAlgebra::PrintMode mode;
    int bufferSize;
    const char* expectsArgument;
    const char* failedToGrab;
    const char* failedToPrint;
};

const PrintingFunction kToString = {
    "to_string",
    ScalarAlgebra::PRINT_PLAIN,
    kPlainTextBufferSize,
    "The function \"to_string\" expects 1 argument.",
    "The function \"to_string\" failed to grab its argument.",
    "The function \"to_string\" failed to print the given multivector.",
};

const PrintingFunction kToLatexString = {
    "to_latex_string",
    ScalarAlgebra::PRINT_LATEX,
    kLatexTextBufferSize,
    "The function \"to_latex_string\" expects 1 argument.",
    "The function \"to_latex_string\" failed to grab its argument.",
    "The function \"to_latex_string\" failed to print the given multivector in latex format.",
};

constexpr int kLargestTextBufferSize =
    kPlainTextBufferSize > kLatexTextBufferSize ? kPlainTextBufferSize : kLatexTextBufferSize;

// Every error below may leave this frame by longjmp: it holds only a plain array and pointers, and
// the printing has returned, releasing all it used, before any raise.
int PrintTopHandle(lua_State* L, const PrintingFunction& function) {
    if (lua_gettop(L) < 1)
        RaiseError(L, "%s", function.expectsArgument);
    // An optional number of decimals after the handle.
    int digits = lua_gettop(L) >= 2 && GrabHandle(L, -2) ? TakeDigitsArgument(L, function.name) : -1;
    MultivectorHandle* handle = GrabHandle(L, -1);
    if (!handle)
        RaiseError(L, "%s", function.failedToGrab);
    ReserveStack(L, 1);
    char text[kLargestTextBufferSize];
    ScalarAlgebra::PrintOptions& options = ScalarAlgebra::CurrentPrintOptions();
    int savedDigits = options.digits;
    if (digits >= 0)
        options.digits = digits;
    bool printed = false;
    const char* failure = RunGuarded([&] {
        printed = PrintMultivectorText(*handle->multivector, function.mode, text, function.bufferSize);
    });
    options.digits = savedDigits;
    if (failure) {
        RaiseError(L, "%s", failure);
    }
    if (!printed)
        RaiseError(L, "%s", function.failedToPrint);
    lua_pushstring(L, text);
    return 1;
}

}  // namespace

bool PrintMultivectorText(const GeometricAlgebra::SumOfBlades& m, ScalarAlgebra::PrintMode mode, char* buffer,
                          int bufferSize) {
    return m.Print(buffer, bufferSize, mode);
}

int ToStringFunction(lua_State* L) {
    return PrintTopHandle(L, kToString);
}

int ToLatexStringFunction(lua_State* L) {
    return PrintTopHandle(L, kToLatexString);
}
