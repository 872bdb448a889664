// The names of the functions every environment offers unless it replaces its function factory, and the
// factory that answers them. The functions themselves live in their own sources.
#pragma once

namespace Vantor {

class FunctionEvaluator;

// A new function node with no arguments for do, if, while, until, deriv, antideriv, env_info,
// dump_vars or del_vars (compared exactly), or none for any other name. The caller owns the node.
FunctionEvaluator* CreateBuiltinFunction(const char* name);

}  // namespace Vantor
