/*
 * Registers and unregisters the module's COM server: first the type library, then the control and
 * property page classes, then the control's membership in two component categories. Type library
 * and class failures stop at once with the matching SELFREG code, while category steps are only
 * logged.
 */
#include "registration.h"

#include <olectl.h>

#include "cathelp.h"
#include "class_registration.h"
#include "control_resources.h"
#include "debug_output.h"
#include "sarvik_ids.h"
#include "type_library.h"

namespace tess::control {

namespace {

const tess::ServerClass kControlClass = {&kClsidSarvikVTCtrl, kControlProgId, "SarvikVT Control"};
const tess::ServerClass kPageClass = {&kClsidSarvikVTPropPage, kPageProgId, "SarvikVT Property Page"};
const tess::ControlClassTraits kControlTraits = {kControlMiscStatus, IDB_SARVIKVT, &kLibidSarvikVT,
                                                 kTypeLibVersion};

}  // namespace

HRESULT RegisterServer(HINSTANCE module) {
  if (FAILED(tess::RegisterModuleTypeLib(module))) return SELFREG_E_TYPELIB;
  // The page class gets no control traits. The || short-circuits, so a control class that fails
  // leaves the page unregistered.
  if (!tess::RegisterServerClass(module, kControlClass, &kControlTraits) ||
      !tess::RegisterServerClass(module, kPageClass, nullptr))
    return SELFREG_E_CLASS;

  if (FAILED(CreateComponentCategory(kCatidSafeForScripting, L"Controls that are safely scriptable")))
    tess::DebugLine("[SarvikWeb]Failed to create component category (scriptable)!\n");
  if (FAILED(CreateComponentCategory(kCatidSafeForInitializing, L"Controls safely initializable from persistent data")))
    tess::DebugLine("[SarvikWeb]Failed to create component category (persistence)!\n");
  if (FAILED(RegisterCLSIDInCategory(kClsidSarvikVTCtrl, kCatidSafeForScripting)))
    tess::DebugLine("[SarvikWeb]Failed to register control as safe for scripting!\n");
  // Only this last category step decides the result; the three steps before it are logged and
  // passed over.
  const HRESULT hr = RegisterCLSIDInCategory(kClsidSarvikVTCtrl, kCatidSafeForInitializing);
  if (FAILED(hr)) tess::DebugLine("[SarvikWeb]Failed to register control as safe for initializing!\n");
  return hr;
}

HRESULT UnregisterServer(HINSTANCE module) {
  if (FAILED(tess::UnregisterModuleTypeLib(module))) return SELFREG_E_TYPELIB;
  if (!tess::UnregisterServerClass(kControlClass) || !tess::UnregisterServerClass(kPageClass))
    return SELFREG_E_CLASS;
  // These results are ignored, so S_OK follows whenever the type library and both classes were
  // removed.
  UnRegisterCLSIDInCategory(kClsidSarvikVTCtrl, kCatidSafeForScripting);
  UnRegisterCLSIDInCategory(kClsidSarvikVTCtrl, kCatidSafeForInitializing);
  return S_OK;
}

}  // namespace tess::control
