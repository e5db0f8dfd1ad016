// The application object of a DLL, in the manner of a class library's
// application class: one object per module, constructed with the module's
// static objects, whose InitInstance runs when the DLL is attached to a
// process and whose ExitInstance runs when it is detached.
//
// The DLL defines one object of a class derived from DllApplication at
// namespace scope and forwards its DllMain to DllApplicationMain.
#pragma once
#include <windows.h>

namespace tess {

class DllApplication {
 public:
  // Registers this object as the module's application (the last one made wins).
  DllApplication();
  virtual ~DllApplication();
  DllApplication(const DllApplication&) = delete;
  DllApplication& operator=(const DllApplication&) = delete;

  // Runs once when the DLL is attached to a process, under the loader lock.
  // false makes the load fail. The base version returns true.
  virtual bool InitInstance();
  // Runs once when the DLL is detached, before the static objects are destroyed.
  virtual int ExitInstance();

  // The module handle of the DLL; null before the DLL is attached.
  HINSTANCE instance() const { return instance_; }

  // The module's application object, or null when there is none.
  static DllApplication* Current();

 private:
  friend BOOL DllApplicationMain(HINSTANCE, DWORD, void*);
  HINSTANCE instance_ = nullptr;
};

// The DLL's DllMain forwards here. On DLL_PROCESS_ATTACH it records the module
// handle and returns the result of InitInstance (TRUE when the module has no
// application object); on DLL_PROCESS_DETACH it runs ExitInstance. Thread
// notifications are switched off.
BOOL DllApplicationMain(HINSTANCE instance, DWORD reason, void* reserved);

}  // namespace tess
