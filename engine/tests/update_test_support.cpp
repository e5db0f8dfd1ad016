/*
 * Gives the engine's update tests one way to run a single NqHTTPDownload or NqHTTPCopyDown call,
 * loading TsfetchV.dll afresh and recording its result, debug lines, answered boxes, the "Update"
 * registry value and which plug-ins stay loaded. EngineTree builds engine.cfg, the product
 * configuration and each engine package, then publishes them into a ServerTree in that order.
 * PendingMoves reads back the staged-move list that copy-down mode writes. ScopedEngineVersion,
 * ScopedFile and UnzipProbe set up a registry value or a file for one test and restore the
 * previous state when destroyed.
 */
#include "update_test_support.h"

#include "zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "debug_capture.h"
#include "fixtures.h"
#include "suite_registry.h"

namespace update_test {

namespace {
}

// The buffer starts zeroed, so a failed call yields an empty string.
std::string WindowsDir() {
  char dir[MAX_PATH] = {};
  GetWindowsDirectoryA(dir, MAX_PATH);
  return dir;
}

std::string UpdateValue() {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kInfoKey, "Update", &bytes, &type)) return "(none)";
  // Building from c_str() stops at the first zero byte, so "FALSE\0" reads "FALSE".
  return bytes.c_str();  // the registry's terminating zero dropped
}

// The 2000 identical bytes give the archive one entry that really deflates next to one that is
// stored.
std::string SkinArchive(const std::string& folder) {
  return engine_test::ZipWriter()
      .Stored(folder + "/skin.ini", "[SKIN]\r\nName=Blue\r\n")
      .Deflated(folder + "/panel.bmp", std::string(2000, 'B'))
      .Build()
      .Flat();
}

// server_ is declared before policy_ and so is constructed first, which is what lets the policy
// trust its base URL here.
UpdateServer::UpdateServer() : policy_({server_.base_url()}, {}) { EXPECT_TRUE(server_.ok()) << server_.error(); }

namespace {

// Capture starts before the library loads so that no line of the call is missed; if loading fails,
// the run keeps its defaults (result -1, both loaded flags true).
DownloadRun RunEntryPoint(bool copyDown, const std::string& url, const std::string& installDir) {
  DownloadRun run;
  tess_test::DebugCapture capture;
  engine_test::EngineLibrary engine;
  if (!engine.loaded()) return run;
  capture.Clear();  // the lines of the load are not the call's
  // Removed by the previous call, so that this call's value is its own.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  // Created just before the call, so every box recorded belongs to the call and each is answered
  // "OK".
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  run.result = copyDown ? engine.CopyDown(url.c_str(), installDir.c_str(), 0)
                        : engine.Download(url.c_str(), installDir.c_str(), 0);
  // Checked while the engine object still holds TsfetchV.dll loaded, so these flags show only
  // whether the call itself unloaded the plug-ins.
  run.packerLoadedAfter = GetModuleHandleA("nqbundle.dll") != nullptr;
  run.unzipLoadedAfter = GetModuleHandleA("Tsexpand.dll") != nullptr || GetModuleHandleA("Nqexpand.dll") != nullptr;
  run.boxes = watcher.Seen();
  run.lines = capture.Lines();
  run.update = UpdateValue();
  return run;
}

}  // namespace

DownloadRun RunDownload(const std::string& url, const std::string& installDir) {
  return RunEntryPoint(false, url, installDir);
}

DownloadRun RunCopyDown(const std::string& url, const std::string& installDir) {
  return RunEntryPoint(true, url, installDir);
}

std::vector<std::string> PendingMoves(const std::string& installDir) {
  const std::string list = installDir + "\\tspend.cfg";
  // 32767 characters is enough for the whole section-name list; a missing file leaves the buffer
  // zeroed and the result empty.
  std::vector<char> names(32767, '\0');
  GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), list.c_str());
  std::vector<std::string> moves;
  // Names come as zero-separated strings ending with an empty one, so each step skips a name and
  // its zero.
  for (const char* name = names.data(); *name; name += std::string(name).size() + 1) {
    char from[MAX_PATH * 2] = {};
    char to[MAX_PATH * 2] = {};
    GetPrivateProfileStringA(name, "FROM", "(none)", from, sizeof from, list.c_str());
    GetPrivateProfileStringA(name, "TO", "(none)", to, sizeof to, list.c_str());
    moves.push_back("[" + std::string(name) + "] " + from + " -> " + to);
  }
  return moves;
}

EngineTree& EngineTree::Version(const std::string& version) {
  version_ = version;
  // The separate flag lets an empty version still emit an [UPDATE] section.
  hasVersion_ = true;
  return *this;
}

EngineTree& EngineTree::ProductName(const std::string& name) {
  productName_ = name;
  return *this;
}

// The line carries the content's real CRC and byte count, e.g. "e.ui=e.dll,<crc>,0,ENGINE,0,11"
// for "good engine".
EngineTree& EngineTree::Add(const std::string& package, const std::string& target, const std::string& content,
                            const std::string& folder) {
  files_.push_back({package, target, content, folder});
  return AddLine(package + "=" + target + "," + tess_test::Crc32Text(content) + ",0," + folder + ",0," +
                 std::to_string(content.size()));
}

EngineTree& EngineTree::AddLine(const std::string& line) {
  lines_.push_back(line);
  return *this;
}

std::string EngineTree::EngineCfg() const {
  std::string text;
  if (hasVersion_) text += "[UPDATE]\r\nVersion=" + version_ + "\r\n";
  if (!productName_.empty()) text += "[PRODUCT]\r\nTessarin Suite=" + productName_ + "\r\n";
  // A descriptor with neither section is still a file of its own.
  return text.empty() ? "[OTHER]\r\nKey=1\r\n" : text;
}

std::string EngineTree::ProductCfg() const {
  std::string text = "[ENGINE]\r\n";
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

std::string EngineTree::ProductPath() const {
  return "/engine/CONFIG/" + (productName_.empty() ? std::string("tsprod.ui") : productName_);
}

std::string EngineTree::PackagePath(size_t i) const {
  // Indexes only files added through Add; at() throws for an index past them.
  return "/engine/" + files_.at(i).folder + "/" + files_.at(i).package;
}

void EngineTree::Publish(tess_test::ServerTree& tree) const {
  tree.AddPackage(DescriptorPath(), "engine.cfg", EngineCfg());
  tree.AddPackage(ProductPath(), "tsprod.cfg", ProductCfg());
  for (size_t i = 0; i < files_.size(); ++i) tree.AddPackage(PackagePath(i), files_[i].target, files_[i].content);
}

std::string EngineVersionValue() {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kSuiteKey, "EngineVer", &bytes, &type)) return "(none)";
  std::string shown;
  // "3.0" stored with its terminator reads "3.0\0".
  for (char c : bytes) shown += c ? std::string(1, c) : std::string("\\0");
  return shown;
}

ScopedEngineVersion::ScopedEngineVersion(const char* value) {
  // Deleting first makes a null value mean "missing", not whatever an earlier test left.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kSuiteKey, "EngineVer");
  if (value) {
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, tess::kSuiteKey, "EngineVer", REG_SZ, value,
                                             static_cast<DWORD>(strlen(value) + 1)));
  }
}

ScopedEngineVersion::~ScopedEngineVersion() { RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kSuiteKey, "EngineVer"); }

ScopedFile::ScopedFile(std::string path, const char* content) : path_(std::move(path)) {
  hadFile_ = tess_test::FileExists(path_);
  if (hadFile_) saved_ = tess_test::ReadFileBytes(path_);
  // Clearing attributes lets a read-only file be deleted and later restored.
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

// Passing null content saves and removes any file at the path, so the probe copy replaces it and
// the destructor puts the old file back.
UnzipProbe::UnzipProbe(const std::string& path) : ScopedFile(path, nullptr) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string probe = exe;
  // The probe DLL is expected in an unzip_probe folder beside the test executable.
  probe = probe.substr(0, probe.find_last_of('\\')) + "\\unzip_probe\\unzip_probe.dll";
  EXPECT_TRUE(CopyFileA(probe.c_str(), path.c_str(), FALSE)) << probe << " -> " << path;
}

}  // namespace update_test
