// Creation and destruction of module environments, and the pointer to the current one.
// What an environment holds (the user's basis, signature and bar map) is defined with its class.
#include "module/module_environment.h"

#include "module/mivex_env.h"

MivexEnv* moduleEnvironment = nullptr;

MivexEnv* CreateModuleEnvironment() {
    return new MivexEnv;
}

void DestroyModuleEnvironment(MivexEnv* environment) {
    if (moduleEnvironment == environment)
        moduleEnvironment = nullptr;
    delete environment;
}
