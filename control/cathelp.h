// Component categories through the system's categories manager
// (CLSID_StdComponentCategoriesMgr, ICatRegister). Each operation makes the
// manager, uses it once and releases it; a failure to make it is that
// operation's result.
#pragma once
#include <windows.h>

namespace tess::control {

// Registers category `catid` with `description` for locale 0x409; the
// description is cut to 127 characters.
HRESULT CreateComponentCategory(const GUID& catid, const wchar_t* description);
// Marks `clsid` as implementing `catid`.
HRESULT RegisterCLSIDInCategory(const CLSID& clsid, const GUID& catid);
// Removes that mark.
HRESULT UnRegisterCLSIDInCategory(const CLSID& clsid, const GUID& catid);

}  // namespace tess::control
