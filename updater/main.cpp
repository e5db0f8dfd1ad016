// Tsrenew.exe: runs one update of the suite outside the browser.
#include <windows.h>

#include "library_search.h"
#include "tsrenew_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything is loaded: the updater runs elevated from a folder the
  // user may reach, and the engine is loaded by its full path.
  tess::RestrictLibrarySearch();
  try {
    tess::CTsrenewApp app;
    // The whole command line: the launch-key switch may stand anywhere on it.
    const char* command_line = GetCommandLineA();
    app.InitInstance(command_line ? command_line : "");
  } catch (...) {
    // Out of memory is the only thing that throws here; the run simply ends.
  }
  return 0;
}
