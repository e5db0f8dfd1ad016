// The class factories of an in-process server: one entry per creatable class,
// handed out by DllGetClassObject.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

namespace tess {

// Makes a new object of the class and asks it for `riid` (see CreateComObject).
using CreateObjectFunction = HRESULT (*)(REFIID riid, void** out);

struct ClassEntry {
  const CLSID* clsid;
  CreateObjectFunction create;
};

// DllGetClassObject over `entries`: a new class factory for `clsid` asked for
// `riid`; CLASS_E_CLASSNOTAVAILABLE for a class not in the list. Factories do
// not aggregate (CLASS_E_NOAGGREGATION) and count their LockServer calls in
// the module.
HRESULT GetClassObject(const ClassEntry* entries, std::size_t count, REFCLSID clsid, REFIID riid, void** out);

}  // namespace tess
