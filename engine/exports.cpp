// The library's exported entry points and its one session object. No
// exception crosses them.
#include "engine_exports.h"

#include <string>

#include "down_engine_app.h"
#include "url_transfer.h"  // TransferWorkerScope

// The session of this load of the library: the one object the exports need.
tess::engine::CDownEngineApp theApp;

namespace {

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

extern "C" int WINAPI NqHTTPDownload(const char* url, const char* installDir, int showProgress) {
  try {
    tess::engine::TransferWorkerScope transfers;  // one worker thread for the call's transfers
    return theApp.HttpDownload(Text(url), Text(installDir), showProgress);
  } catch (...) {
    return 0;
  }
}

extern "C" int WINAPI NqHTTPCopyDown(const char* url, const char* installDir, int showProgress) {
  try {
    tess::engine::TransferWorkerScope transfers;  // one worker thread for the call's transfers
    return theApp.HttpCopyDown(Text(url), Text(installDir), showProgress);
  } catch (...) {
    return 0;
  }
}

extern "C" int WINAPI NqIsExistUpdate(const char*, const char* installDir) {
  try {
    tess::engine::TransferWorkerScope transfers;  // one worker thread for the call's transfers
    return theApp.IsExistUpdate(Text(installDir));
  } catch (...) {
    return 0;
  }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return tess::DllApplicationMain(instance, reason, reserved);
}
