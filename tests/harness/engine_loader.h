// Loads the download engine "TsfetchV.dll" by file name, binds one entry
// point by name and calls it, as the web control and the updater do; frees
// the library afterwards. Used in-process by tests (CallEngineEntry) and by
// the engine_driver.exe program (one test process, the engine in another).
//
// Usage:
//   tess_test::EngineCall call;
//   call.entry = tess_test::EngineEntry::kNqHTTPDownload;
//   call.url = server.base_url();
//   call.install_dir = dir.path();
//   call.show_progress = 0;
//   tess_test::EngineCallResult r = tess_test::CallEngineEntry(call);
//   ASSERT_TRUE(r.called) << r.error;
//   EXPECT_EQ(1, r.result);
#pragma once
#include <string>
#include <vector>

namespace tess_test {

// The entries are bound with the engine's own declarations
// (engine/engine_exports.h: WINAPI, undecorated names):
//   int NqHTTPDownload(const char* url, const char* installDir, int showProgress)
//   int NqHTTPCopyDown(const char* url, const char* installDir, int showProgress)
//   int NqIsExistUpdate(const char* ignored, const char* installDir)

constexpr char kEngineFileName[] = "TsfetchV.dll";

enum class EngineEntry { kNqHTTPDownload, kNqHTTPCopyDown, kNqIsExistUpdate };

// "NqHTTPDownload", ...
const char* EngineEntryName(EngineEntry entry);
// Exact, case-sensitive export name; false for any other text.
bool EngineEntryFromName(const std::string& name, EngineEntry* entry);

// Where "TsfetchV.dll" is loaded from.
struct EngineLocation {
  enum Kind {
    kSearchPath,     // LoadLibraryA("TsfetchV.dll"): the ordinary search order
                     // (the program's folder first, then the system directory, ...)
    kSystemDir,      // the system directory + "\TsfetchV.dll"
    kExecutableDir,  // the running program's folder + "\TsfetchV.dll"
    kFolder,         // `folder` + "\TsfetchV.dll"
  };
  Kind kind = kSearchPath;
  std::string folder;

  static EngineLocation SearchPath() { return EngineLocation(); }
  static EngineLocation SystemDir() { return {kSystemDir, ""}; }
  static EngineLocation ExecutableDir() { return {kExecutableDir, ""}; }
  static EngineLocation Folder(const std::string& folder) { return {kFolder, folder}; }
};

// The name passed to LoadLibraryA for this location.
std::string EngineLoadName(const EngineLocation& where);

struct EngineCall {
  EngineEntry entry = EngineEntry::kNqHTTPDownload;
  std::string url;           // NqIsExistUpdate: its first (ignored) argument
  std::string install_dir;
  int show_progress = 0;     // not passed to NqIsExistUpdate
  bool null_url = false;     // pass a null pointer instead of `url`
  bool null_install_dir = false;
};

struct EngineCallResult {
  bool called = false;  // the library loaded, the entry was bound and called
  int result = 0;       // what the entry returned
  std::string error;    // why it was not called
};

// Loads the engine, binds and calls `call.entry`, frees the engine.
EngineCallResult CallEngineEntry(const EngineCall& call,
                                 const EngineLocation& where = EngineLocation());

// Several calls within one load of the engine, in order; stops at the first
// call that cannot be made (its result carries the error).
std::vector<EngineCallResult> CallEngineEntries(const std::vector<EngineCall>& calls,
                                                const EngineLocation& where = EngineLocation());

}  // namespace tess_test
