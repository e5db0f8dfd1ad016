// Registering and unregistering SarvikVT.OCX (DllRegisterServer and
// DllUnregisterServer).
//
// Registration: the embedded type library (else SELFREG_E_TYPELIB); the
// control class and the property page with their ProgIDs, the control with
// "Control", "MiscStatus" 0x20191, "ToolboxBitmap32", its type library and
// apartment threading (else SELFREG_E_CLASS); then the two component
// categories and the control's membership in both, each failure only written
// as a debug line; the result is that of the last step.
//
// Unregistration: the type library (else SELFREG_E_TYPELIB), the two classes
// (else SELFREG_E_CLASS), then the control's category marks, results ignored;
// S_OK. The categories themselves stay registered.
#pragma once
#include <windows.h>

namespace tess::control {

HRESULT RegisterServer(HINSTANCE module);
HRESULT UnregisterServer(HINSTANCE module);

}  // namespace tess::control
