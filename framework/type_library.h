// The type library embedded in a module as resource TYPELIB 1: loading it for
// the module's objects, and registering and unregistering it for clients.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace tess {

// The module's full path, wide.
std::wstring ModulePath(HINSTANCE module);

// Loads the module's type library without touching the registry.
HRESULT LoadModuleTypeLib(HINSTANCE module, ITypeLib** out);

// Registers it (RegisterTypeLib, with the module as its file).
HRESULT RegisterModuleTypeLib(HINSTANCE module);

// Unregisters the library with its own identifier, version and system kind,
// for locale 0.
HRESULT UnregisterModuleTypeLib(HINSTANCE module);

}  // namespace tess
