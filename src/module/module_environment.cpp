// Creation and destruction of module environments, and the pointer to the current one.
// What an environment holds (the user's basis, signature and bar map) is defined with its class.
#include "module/module_environment.h"

// The environment that holds the user-defined algebra. It grows its tables with the algebra
// definitions; until then it carries only its lifetime.
class MivexEnv {
public:
    virtual ~MivexEnv() = default;
};

MivexEnv* moduleEnvironment = nullptr;

MivexEnv* CreateModuleEnvironment() { return new MivexEnv; }

void DestroyModuleEnvironment(MivexEnv* environment) {
    if (moduleEnvironment == environment) moduleEnvironment = nullptr;
    delete environment;
}
