// A stand-in unzip plug-in for the engine's tests: its one export `unzip`
// appends "<own full path>|<archive>|<destination>" as a line to
// "<destination>\unzip-probe.log" and returns 0. Tests copy it into place as
// "Tsexpand.dll" or "Nqexpand.dll" to see which copy the engine loads (the
// path of the module that was loaded) and what it passes.
#include <windows.h>

#include <string>

namespace {
HMODULE g_self = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

extern "C" int unzip(const char* archive, const char* destination) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(g_self, self, MAX_PATH);
  const std::string line = std::string(self) + "|" + archive + "|" + destination + "\r\n";
  HANDLE log = CreateFileA((std::string(destination) + "\\unzip-probe.log").c_str(), FILE_APPEND_DATA, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
  return 0;
}
