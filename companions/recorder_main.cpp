// Test double of the agent (Tswarden.exe) and of the quick-link program
// (Tsshortcut.exe): records its arguments and working directory, then ends.
#include <windows.h>

#include "call_log.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  const char* line = GetCommandLineA();
  tess_companion::AppendRecord(
      {tess_companion::OwnFileName(), tess_companion::ArgumentsOf(line ? line : ""), cwd});
  return 0;
}
