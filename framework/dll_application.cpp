#include "dll_application.h"

namespace tess {

namespace {
// Per module: every DLL that links the framework has its own copy.
DllApplication* g_application = nullptr;
}  // namespace

DllApplication::DllApplication() { g_application = this; }

DllApplication::~DllApplication() {
  if (g_application == this) g_application = nullptr;
}

bool DllApplication::InitInstance() { return true; }

int DllApplication::ExitInstance() { return 0; }

DllApplication* DllApplication::Current() { return g_application; }

BOOL DllApplicationMain(HINSTANCE instance, DWORD reason, void*) {
  DllApplication* app = DllApplication::Current();
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      if (!app) return TRUE;
      app->instance_ = instance;
      // An exception must not unwind into the loader: it counts as a failed start.
      try {
        return app->InitInstance() ? TRUE : FALSE;
      } catch (...) {
        return FALSE;
      }
    case DLL_PROCESS_DETACH:
      if (app) {
        try {
          app->ExitInstance();
        } catch (...) {
        }
      }
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace tess
