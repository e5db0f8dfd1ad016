/*
 * Registers component categories and class memberships through the standard component categories
 * manager. Each call creates its own in-process manager, held in a tess::ComPtr for the call,
 * makes one registration or unregistration and returns its HRESULT, or the creation's failing
 * HRESULT.
 */
#include "cathelp.h"

#include <comcat.h>

#include <cwchar>

#include "scoped_handle.h"

namespace tess::control {

namespace {

HRESULT CategoriesManager(ICatRegister** out) {
  return CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                          reinterpret_cast<void**>(out));
}

}  // namespace

HRESULT CreateComponentCategory(const GUID& catid, const wchar_t* description) {
  tess::ComPtr<ICatRegister> manager;
  HRESULT hr = CategoriesManager(manager.receive());
  if (FAILED(hr)) return hr;
  CATEGORYINFO info{};
  info.catid = catid;
  info.lcid = 0x409;
  // szDescription holds 128 characters: at most 127 and the terminator.
  const size_t length = std::wcslen(description);
  // Example: a 200-character description is cut to 127 and the terminator goes at index 127.
  const size_t copied = length < 127 ? length : 127;
  std::wmemcpy(info.szDescription, description, copied);
  info.szDescription[copied] = L'\0';
  return manager->RegisterCategories(1, &info);
}

HRESULT RegisterCLSIDInCategory(const CLSID& clsid, const GUID& catid) {
  tess::ComPtr<ICatRegister> manager;
  HRESULT hr = CategoriesManager(manager.receive());
  if (FAILED(hr)) return hr;
  // The interface takes a count and an array, so the single category goes in a one-element array.
  CATID ids[1] = {catid};
  return manager->RegisterClassImplCategories(clsid, 1, ids);
}

HRESULT UnRegisterCLSIDInCategory(const CLSID& clsid, const GUID& catid) {
  tess::ComPtr<ICatRegister> manager;
  HRESULT hr = CategoriesManager(manager.receive());
  if (FAILED(hr)) return hr;
  CATID ids[1] = {catid};
  return manager->UnRegisterClassImplCategories(clsid, 1, ids);
}

}  // namespace tess::control
