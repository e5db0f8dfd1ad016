// harness_child.exe: a small program the harness tests start, to have boxes
// shown and command lines, folders and exit codes seen from another process.
//   harness_child exit N                      exit code N
//   harness_child sleep MS                    sleep, then exit 0
//   harness_child args ARG...                 print "[ARG]" per argument, exit 0
//   harness_child cmdline                     print the raw command line tail
//   harness_child cwd                         print the current folder
//   harness_child env NAME                    print NAME's value ("(unset)")
//   harness_child msgbox CAPTION TEXT STYLE   MessageBoxA; exit code = its result
//   harness_child timedbox CAPTION TEXT MS    a box that closes itself after MS
//                                             ms; exit code = result, 0 timed out
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

UINT_PTR g_timer = 0;

void CALLBACK QuitOnTimer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

int TimedBox(const char* caption, const char* text, UINT ms) {
  g_timer = SetTimer(nullptr, 0, ms, QuitOnTimer);
  int result = MessageBoxA(nullptr, text, caption, MB_OK);
  KillTimer(nullptr, g_timer);
  MSG msg;
  if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string mode = argv[1];
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "sleep" && argc == 3) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (mode == "cmdline") {
    // The tail after "cmdline", exactly as the command line holds it.
    const char* line = GetCommandLineA();
    const char* at = std::strstr(line, "cmdline");
    std::printf("%s\n", at ? at + 7 : line);
    return 0;
  }
  if (mode == "cwd") {
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    std::printf("%s\n", dir);
    return 0;
  }
  if (mode == "env" && argc == 3) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(argv[2], value, sizeof(value));
    std::printf("%s\n", n ? value : "(unset)");
    return 0;
  }
  if (mode == "msgbox" && argc == 5)
    return MessageBoxA(nullptr, argv[3], argv[2], static_cast<UINT>(std::strtoul(argv[4], nullptr, 0)));
  if (mode == "timedbox" && argc == 5)
    return TimedBox(argv[2], argv[3], static_cast<UINT>(std::atoi(argv[4])));
  return 100;
}
