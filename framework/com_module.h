// What an in-process COM server module counts to answer DllCanUnloadNow: the
// objects it has handed out and the locks its class factories hold, and the
// module handle its resources and registration come from.
#pragma once
#include <windows.h>

namespace tess {

// Every object of the module counts itself from construction to destruction.
void ModuleObjectCreated();
void ModuleObjectDestroyed();
// IClassFactory::LockServer.
void ModuleLock(bool lock);
// True when no object is alive and no lock is held.
bool ModuleCanUnload();

// The module's handle: that of its application object (dll_application.h), or
// the program's when the module has none.
HINSTANCE ModuleInstance();

}  // namespace tess
