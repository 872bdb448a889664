// The 55 built-in names of the geometric-algebra environment: the basis vectors, the named blades i, I,
// E1, E2, E3, Alpha, the sum Omega and the composite vectors. The basis itself lives in the geometry.
#pragma once

namespace Vantor {

class Evaluator;

// A new constant node holding a fresh multivector number for a built-in name (compared exactly), or
// none for any other name, which is then an ordinary variable. The caller owns the node.
Evaluator* CreateBuiltinConstant(const char* name);

}  // namespace Vantor
