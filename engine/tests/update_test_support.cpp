#include "update_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "debug_capture.h"
#include "fixtures.h"
#include "suite_registry.h"

namespace update_test {

namespace {
constexpr char kPolicyKey[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT";
}

std::string WindowsDir() {
  char dir[MAX_PATH] = {};
  GetWindowsDirectoryA(dir, MAX_PATH);
  return dir;
}

std::string UpdateValue() {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kInfoKey, "Update", &bytes, &type)) return "(none)";
  return bytes.c_str();  // the registry's terminating zero dropped
}

UpdateServer::UpdateServer() : policy_({server_.base_url()}, {}) { EXPECT_TRUE(server_.ok()) << server_.error(); }

DownloadRun RunDownload(const std::string& url, const std::string& installDir) {
  DownloadRun run;
  tess_test::DebugCapture capture;
  engine_test::EngineLibrary engine;
  if (!engine.loaded()) return run;
  capture.Clear();  // the lines of the load are not the call's
  // Removed by the previous call, so that this call's value is its own.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  run.result = engine.Download(url.c_str(), installDir.c_str(), 0);
  run.packerLoadedAfter = GetModuleHandleA("nqbundle.dll") != nullptr;
  run.unzipLoadedAfter = GetModuleHandleA("Tsexpand.dll") != nullptr || GetModuleHandleA("Nqexpand.dll") != nullptr;
  run.boxes = watcher.Seen();
  run.lines = capture.Lines();
  run.update = UpdateValue();
  return run;
}

ScopedFile::ScopedFile(std::string path, const char* content) : path_(std::move(path)) {
  hadFile_ = tess_test::FileExists(path_);
  if (hadFile_) saved_ = tess_test::ReadFileBytes(path_);
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path_.c_str());
  if (content) {
    EXPECT_TRUE(tess_test::WriteFileBytes(path_, content)) << path_;
  }
}

ScopedFile::~ScopedFile() {
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path_.c_str());
  if (hadFile_) tess_test::WriteFileBytes(path_, saved_);
}

UnzipProbe::UnzipProbe(const std::string& path) : ScopedFile(path, nullptr) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string probe = exe;
  probe = probe.substr(0, probe.find_last_of('\\')) + "\\unzip_probe\\unzip_probe.dll";
  EXPECT_TRUE(CopyFileA(probe.c_str(), path.c_str(), FALSE)) << probe << " -> " << path;
}

StallLimit::StallLimit(DWORD seconds) {
  EXPECT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, kPolicyKey, "TransferStallSeconds", REG_DWORD,
                                           &seconds, sizeof(seconds)));
}

StallLimit::~StallLimit() { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kPolicyKey, "TransferStallSeconds"); }

}  // namespace update_test
