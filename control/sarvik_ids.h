// The control's fixed identifiers: type library, classes, interfaces and the
// two component categories it registers in. The type library (SarvikVT.idl)
// carries the same values.
#pragma once
#include <windows.h>

namespace tess::control {

extern const GUID kLibidSarvikVT;         // {2112C1CE-4172-4CF0-A34C-B27FB4AF5141}, version 1.0
extern const CLSID kClsidSarvikVTCtrl;    // {6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346}
extern const CLSID kClsidSarvikVTPropPage;  // {FB84EAAF-3659-4AF6-A796-15F449A9773B}
extern const IID kDiidSarvikVT;           // {0AAE3ADD-CCB4-4123-B1D4-E1FAA160A516}
extern const IID kDiidSarvikVTEvents;     // {E5C28B6A-D942-470E-A402-9D261E8C20A5}
extern const GUID kCatidSafeForScripting;     // {7DD95801-9882-11CF-9FA9-00AA006C42C4}
extern const GUID kCatidSafeForInitializing;  // {7DD95802-9882-11CF-9FA9-00AA006C42C4}

constexpr char kControlProgId[] = "SARVIKVT.SarvikVTCtrl.1";
constexpr char kPageProgId[] = "SARVIKVT.SarvikVTPropPage.1";
constexpr char kTypeLibVersion[] = "1.0";

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
// OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE
constexpr DWORD kControlMiscStatus = 0x20191;

// Dispatch ids of the two methods; the properties use 1..53 (property_table.h).
constexpr long kDispidUninstall = 54;
constexpr long kDispidKillAgent = 55;

}  // namespace tess::control
