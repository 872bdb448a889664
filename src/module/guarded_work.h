// The wall between the C++ work of a function Lua calls and Lua itself: a failed allocation or an
// exponent out of range becomes a message, raised by the caller once the work has been released.
#pragma once

#include <new>

#include "scalar/exponent_range.h"

// The message of every allocation failure, as Lua words its own.
constexpr const char* kNotEnoughMemory = "not enough memory";

// Runs work() and returns nullptr, or the message of the exception that ended it. No C++ exception
// ever crosses a Lua frame: Lua is C, and its errors are long jumps. The work must release what it
// made as the exception unwinds (owners with destructors, no bare owning pointers).
template <typename Work>
const char* RunGuarded(Work&& work) noexcept {
    try {
        work();
        return nullptr;
    } catch (const std::bad_alloc&) {
        return kNotEnoughMemory;
    } catch (const ScalarAlgebra::ExponentOutOfRange&) {
        return ScalarAlgebra::kExponentOutOfRangeMessage;
    } catch (...) {
        return "The module's C++ code failed with an unexpected exception.";
    }
}
