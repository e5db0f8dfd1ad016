/*
 * Keeps two module-wide atomic counters, live objects and factory locks, that ModuleCanUnload
 * reads together. ModuleInstance falls back to the program's handle when there is no application
 * object or it has no handle yet.
 */
#include "com_module.h"

#include <atomic>

#include "dll_application.h"

namespace tess {

namespace {
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
}  // namespace

void ModuleObjectCreated() { ++g_objects; }
void ModuleObjectDestroyed() { --g_objects; }

void ModuleLock(bool lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
}

bool ModuleCanUnload() { return g_objects.load() == 0 && g_locks.load() == 0; }

HINSTANCE ModuleInstance() {
  const DllApplication* app = DllApplication::Current();
  return app && app->instance() ? app->instance() : GetModuleHandleA(nullptr);
}

}  // namespace tess
