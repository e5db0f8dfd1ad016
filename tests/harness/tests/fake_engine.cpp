// A stand-in for the download engine with the same three exports (declared
// by the engine's own header, so the two cannot drift apart), for the
// tests of engine_driver.exe and CallEngineEntry. Each call writes one debug
// line with its arguments and a call number that counts within one load, and
// returns the number in TESS_FAKE_ENGINE_RESULT (default 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_exports.h"

namespace {

int g_calls = 0;

int Report(const char* name, const char* url, const char* dir, const std::string& show) {
  std::string line = "fake-engine #" + std::to_string(++g_calls) + " " + name +
                     " url=" + (url ? url : "(null)") + " dir=" + (dir ? dir : "(null)") + show;
  OutputDebugStringA(line.c_str());
  char value[32];
  DWORD n = GetEnvironmentVariableA("TESS_FAKE_ENGINE_RESULT", value, sizeof(value));
  return n && n < sizeof(value) ? std::atoi(value) : 1;
}

}  // namespace

extern "C" int WINAPI NqHTTPDownload(const char* url, const char* installDir, int showProgress) {
  return Report("NqHTTPDownload", url, installDir, " show=" + std::to_string(showProgress));
}

extern "C" int WINAPI NqHTTPCopyDown(const char* url, const char* installDir, int showProgress) {
  return Report("NqHTTPCopyDown", url, installDir, " show=" + std::to_string(showProgress));
}

extern "C" int WINAPI NqIsExistUpdate(const char* ignored, const char* installDir) {
  return Report("NqIsExistUpdate", ignored, installDir, "");
}
