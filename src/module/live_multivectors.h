// The multivectors that handles own, known to the module from their making until their handle frees
// them. Which handle owns which, and when Lua collects it, is the handles' business.
#pragma once

namespace GeometricAlgebra {
class SumOfBlades;
}

// A new, empty multivector for a handle; throws std::bad_alloc.
GeometricAlgebra::SumOfBlades* NewHandleMultivector();
// Frees a multivector made by NewHandleMultivector (none: nothing).
void DeleteHandleMultivector(GeometricAlgebra::SumOfBlades* multivector);
// How many are alive. Those whose handle was never collected (Lua could not call the collector, or
// the handle was made during the last collection of a closing state) are freed when the module is
// unloaded.
long LiveHandleMultivectorCount();
