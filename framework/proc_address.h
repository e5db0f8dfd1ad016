// Binding a function of a loaded module by its exported name.
#pragma once
#include <windows.h>

namespace tess {

// GetProcAddress converted to the function type Fn; null when the module has
// no such export. Fn must be the export's real type.
template <typename Fn>
Fn ProcAddress(HMODULE module, const char* name) {
  // Through void (*)() so that the conversion between function types is explicit.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace tess
