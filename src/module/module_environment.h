// Ownership of the module environment: each opening of the module makes one, the module table that
// was opened with it destroys it, and the most recently opened one is the current environment.
#pragma once

class MivexEnv;

// The current environment, or none when the module table that made it has been collected.
extern MivexEnv* moduleEnvironment;

MivexEnv* CreateModuleEnvironment();
// Destroys an environment made by CreateModuleEnvironment; when it is the current one, there is no
// current environment afterwards.
void DestroyModuleEnvironment(MivexEnv* environment);
