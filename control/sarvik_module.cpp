// SarvikVT.OCX: the module object and the four exports of a self-registering
// in-process server (SarvikVT.def).
#include <windows.h>
#include <olectl.h>

#include "class_factory.h"
#include "com_module.h"
#include "dll_application.h"
#include "ole_control.h"
#include "prop_page.h"
#include "registration.h"
#include "sarvik_ctrl.h"
#include "sarvik_ids.h"

namespace {

class CSarvikVTApp : public tess::DllApplication {
 public:
  int ExitInstance() override {
    // A later load of the module registers the window class with its new
    // address.
    tess::UnregisterControlWindowClass(instance());
    return 0;
  }
};

CSarvikVTApp theApp;

const tess::ClassEntry kClasses[] = {
    {&tess::control::kClsidSarvikVTCtrl, &tess::control::CSarvikVTCtrl::Create},
    {&tess::control::kClsidSarvikVTPropPage, &tess::control::CSarvikVTPropPage::Create},
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return tess::DllApplicationMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return tess::ModuleCanUnload() ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  return tess::GetClassObject(kClasses, sizeof(kClasses) / sizeof(kClasses[0]), clsid, riid, out);
}

STDAPI DllRegisterServer() { return tess::control::RegisterServer(theApp.instance()); }

STDAPI DllUnregisterServer() { return tess::control::UnregisterServer(theApp.instance()); }
