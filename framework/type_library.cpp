/*
 * Finds the module's own file and loads the type library embedded in it without changing the
 * registry. Registering and unregistering each begin with that load, and unregistering reads the
 * library's identifier, version and system kind to name what it removes.
 */
#include "type_library.h"

#include "scoped_handle.h"

namespace tess {

std::wstring ModulePath(HINSTANCE module) {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A length of MAX_PATH or more means the path was cut short, so it gives an empty string, which
  // LoadModuleTypeLib turns into E_FAIL.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(path, length);
}

HRESULT LoadModuleTypeLib(HINSTANCE module, ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::wstring path = ModulePath(module);
  if (path.empty()) return E_FAIL;
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, out);
}

HRESULT RegisterModuleTypeLib(HINSTANCE module) {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLib(module, library.receive());
  if (FAILED(hr)) return hr;
  std::wstring path = ModulePath(module);
  return RegisterTypeLib(library.get(), &path[0], nullptr);
}

HRESULT UnregisterModuleTypeLib(HINSTANCE module) {
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadModuleTypeLib(module, library.receive());
  if (FAILED(hr)) return hr;
  TLIBATTR* attr = nullptr;
  hr = library->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  // Copied because ReleaseTLibAttr frees the structure before UnRegisterTypeLib reads its fields.
  const TLIBATTR copy = *attr;
  library->ReleaseTLibAttr(attr);
  return UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, 0, copy.syskind);
}

}  // namespace tess
