// Loading the engine by file name and calling its entries, in this process
// (CallEngineEntry) and in another (engine_driver.exe), against a stand-in
// engine with the same exports (bin/fake_engine/TsfetchV.dll).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "debug_capture.h"
#include "engine_loader.h"
#include "fixtures.h"
#include "process_helper.h"

using tess_test::EngineCall;
using tess_test::EngineEntry;
using tess_test::EngineLocation;

namespace {

// The engine library these tests call is expected in this folder, next to the test executable.
std::string FakeEngineDir() { return tess_test::ExecutableDir() + "\\fake_engine"; }

// show defaults to 0, as used by the NqIsExistUpdate cases that give no show value.
EngineCall Call(EngineEntry entry, const std::string& url, const std::string& dir, int show = 0) {
  EngineCall c;
  c.entry = entry;
  c.url = url;
  c.install_dir = dir;
  c.show_progress = show;
  return c;
}

// Copies engine_driver.exe and the stand-in engine into one folder, so that
// "--from exe" and the search order find the stand-in.
class DriverFolder {
 public:
  // The copy results are not checked; a missing file shows up later as a failed start or a failed
  // load.
  DriverFolder() : dir_("tess-driver") {
    CopyFileA((tess_test::ExecutableDir() + "\\engine_driver.exe").c_str(), driver().c_str(), FALSE);
    CopyFileA((FakeEngineDir() + "\\TsfetchV.dll").c_str(), dir_.Join("TsfetchV.dll").c_str(),
              FALSE);
  }
  std::string driver() const { return dir_.Join("engine_driver.exe"); }
  const std::string& path() const { return dir_.path(); }

 private:
  tess_test::TempDir dir_;
};

// Names are matched with case: the lower-case spelling and the empty name are rejected. For each
// accepted name, EngineEntryName must return the same text, which checks both mappings against
// each other.
TEST(EngineLoader, EntryNames) {
  const struct {
    const char* name;
    bool want_ok;
    EngineEntry want;
  } cases[] = {
      {"NqHTTPDownload", true, EngineEntry::kNqHTTPDownload},
      {"NqHTTPCopyDown", true, EngineEntry::kNqHTTPCopyDown},
      {"NqIsExistUpdate", true, EngineEntry::kNqIsExistUpdate},
      {"nqhttpdownload", false, EngineEntry::kNqHTTPDownload},
      {"", false, EngineEntry::kNqHTTPDownload},
  };
  for (const auto& c : cases) {
    // Preset so that e has a defined value in the rejected cases, which are not inspected further.
    EngineEntry e = EngineEntry::kNqHTTPDownload;
    EXPECT_EQ(c.want_ok, tess_test::EngineEntryFromName(c.name, &e)) << c.name;
    if (c.want_ok) {
      EXPECT_EQ(c.want, e) << c.name;
      EXPECT_STREQ(c.name, tess_test::EngineEntryName(e));
    }
  }
}

TEST(EngineLoader, LoadNames) {
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  // Loading through the search path uses the bare file name and leaves the search to the loader.
  // The other locations build a full path from a folder and \TsfetchV.dll.
  EXPECT_EQ("TsfetchV.dll", tess_test::EngineLoadName(EngineLocation::SearchPath()));
  EXPECT_EQ(std::string(system) + "\\TsfetchV.dll",
            tess_test::EngineLoadName(EngineLocation::SystemDir()));
  EXPECT_EQ(tess_test::ExecutableDir() + "\\TsfetchV.dll",
            tess_test::EngineLoadName(EngineLocation::ExecutableDir()));
  EXPECT_EQ("C:\\x\\TsfetchV.dll", tess_test::EngineLoadName(EngineLocation::Folder("C:\\x")));
}

TEST(EngineLoader, CallsEachEntryWithItsArguments) {
  const struct {
    EngineCall call;
    const char* want_line;
  } cases[] = {
      {Call(EngineEntry::kNqHTTPDownload, "http://127.0.0.1:1", "C:\\Suite", 1),
       "fake-engine #1 NqHTTPDownload url=http://127.0.0.1:1 dir=C:\\Suite show=1"},
      {Call(EngineEntry::kNqHTTPCopyDown, "http://a", "C:\\b c", 2),
       "fake-engine #1 NqHTTPCopyDown url=http://a dir=C:\\b c show=2"},
      {Call(EngineEntry::kNqIsExistUpdate, "ignored", "C:\\Suite"),
       "fake-engine #1 NqIsExistUpdate url=ignored dir=C:\\Suite"},
  };
  // Each case gets a fresh DebugCapture, so it sees only its own call. The #1 in every expected
  // line shows that each CallEngineEntry loads the library anew.
  for (const auto& c : cases) {
    tess_test::DebugCapture capture;
    tess_test::EngineCallResult r =
        tess_test::CallEngineEntry(c.call, EngineLocation::Folder(FakeEngineDir()));
    ASSERT_TRUE(r.called) << r.error;
    EXPECT_EQ(1, r.result);
    EXPECT_EQ(std::vector<std::string>{c.want_line}, capture.Lines())
        << tess_test::JoinLines(capture.Lines());
  }
}

TEST(EngineLoader, NullArgumentsAndResultValue) {
  // This variable makes the library return 0. It is cleared right after the call, before any
  // assertion can end the test early, so later tests see the default result 1.
  SetEnvironmentVariableA("TESS_FAKE_ENGINE_RESULT", "0");
  EngineCall call = Call(EngineEntry::kNqHTTPDownload, "", "");
  // Null pointers are passed instead of the empty strings, and the library prints them as (null).
  call.null_url = true;
  call.null_install_dir = true;
  tess_test::DebugCapture capture;
  tess_test::EngineCallResult r =
      tess_test::CallEngineEntry(call, EngineLocation::Folder(FakeEngineDir()));
  SetEnvironmentVariableA("TESS_FAKE_ENGINE_RESULT", nullptr);
  ASSERT_TRUE(r.called) << r.error;
  EXPECT_EQ(0, r.result);
  EXPECT_TRUE(capture.Contains("fake-engine #1 NqHTTPDownload url=(null) dir=(null) show=0"))
      << tess_test::JoinLines(capture.Lines());
}

TEST(EngineLoader, SeveralCallsShareOneLoad) {
  tess_test::DebugCapture capture;
  // Both calls share one load, so the per-load counter in the debug lines goes #1, then #2.
  auto results = tess_test::CallEngineEntries(
      {Call(EngineEntry::kNqHTTPCopyDown, "u", "d", 0), Call(EngineEntry::kNqHTTPDownload, "u", "d", 1)},
      EngineLocation::Folder(FakeEngineDir()));
  ASSERT_EQ(2u, results.size());
  EXPECT_TRUE(results[0].called && results[1].called);
  // A new load starts the count again: the library was freed in between.
  tess_test::CallEngineEntry(Call(EngineEntry::kNqIsExistUpdate, "u", "d"),
                             EngineLocation::Folder(FakeEngineDir()));
  const std::vector<std::string> want = {
      "fake-engine #1 NqHTTPCopyDown url=u dir=d show=0",
      "fake-engine #2 NqHTTPDownload url=u dir=d show=1",
      "fake-engine #1 NqIsExistUpdate url=u dir=d",
  };
  EXPECT_EQ(want, capture.Lines()) << tess_test::JoinLines(capture.Lines());
  // After the calls the library must be unloaded again, so no module with that path remains in
  // this process.
  EXPECT_EQ(nullptr, GetModuleHandleA((FakeEngineDir() + "\\TsfetchV.dll").c_str()));
}

TEST(EngineLoader, MissingLibraryOrEntryIsReported) {
  // A folder without the library gives a load failure whose message names the full path that was
  // tried.
  tess_test::TempDir empty("tess-noengine");
  tess_test::EngineCallResult r = tess_test::CallEngineEntry(
      Call(EngineEntry::kNqHTTPDownload, "u", "d"), EngineLocation::Folder(empty.path()));
  EXPECT_FALSE(r.called);
  EXPECT_NE(std::string::npos, r.error.find("cannot load " + empty.path() + "\\TsfetchV.dll"))
      << r.error;

  // A library of that name without the engine's exports.
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  // version.dll is a system library without the engine's exports, so the load succeeds and the
  // lookup of the entry fails.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(),
                        empty.Join("TsfetchV.dll").c_str(), FALSE));
  r = tess_test::CallEngineEntry(Call(EngineEntry::kNqIsExistUpdate, "u", "d"),
                                 EngineLocation::Folder(empty.path()));
  EXPECT_FALSE(r.called);
  EXPECT_EQ("the engine has no export NqIsExistUpdate", r.error);
}

// Exit codes are the last call's result on success and 100 for usage errors. The expected debug
// lines are read by a DebugCapture in this process, so it must also receive the child's debug
// output.
TEST(EngineDriver, RunsTheCallsAndReturnsTheLastResult) {
  DriverFolder folder;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    DWORD want_exit;
    std::vector<std::string> want_lines;  // debug lines of the stand-in engine
    const char* want_output;              // fragment of stdout/stderr
  } cases[] = {
      {"download, search order",
       {"NqHTTPDownload", "http://127.0.0.1:8080", "C:\\Program Files\\ZOKRA", "1"},
       {},
       1,
       {"fake-engine #1 NqHTTPDownload url=http://127.0.0.1:8080 dir=C:\\Program Files\\ZOKRA "
        "show=1"},
       "NqHTTPDownload returned 1"},
      {"copy-down then download in one load, result 0",
       {"--from", "exe", "NqHTTPCopyDown", "u", "d", "0", "NqHTTPDownload", "u", "d", "1"},
       {"TESS_FAKE_ENGINE_RESULT=0"},
       0,
       {"fake-engine #1 NqHTTPCopyDown url=u dir=d show=0",
        "fake-engine #2 NqHTTPDownload url=u dir=d show=1"},
       "NqHTTPDownload returned 0"},
      {"availability, in an apartment",
       {"--sta", "NqIsExistUpdate", "x", "C:\\Suite"},
       {},
       1,
       {"fake-engine #1 NqIsExistUpdate url=x dir=C:\\Suite"},
       "NqIsExistUpdate returned 1"},
      {"usage: unknown entry", {"NqNothing", "a"}, {}, 100, {}, "unknown entry NqNothing"},
      {"usage: missing argument", {"NqHTTPDownload", "u", "d"}, {}, 100, {}, "needs 3 arguments"},
      {"usage: bad show flag", {"NqHTTPDownload", "u", "d", "yes"}, {}, 100, {}, "SHOWPROGRESS"},
      {"usage: nothing to call", {"--from", "exe"}, {}, 100, {}, "no call given"},
  };
  // Each case runs a new driver process, so the library's counter restarts at #1. env sets the
  // result variable only for that child.
  for (const auto& c : cases) {
    tess_test::DebugCapture capture;
    tess_test::ProcessOptions options;
    options.capture_output = true;
    options.env = c.env;
    // The timeout is 60 s; a run that times out is killed and then fails on its exit code.
    tess_test::RunResult r = tess_test::RunProcess(folder.driver(), c.args, options, 60000);
    ASSERT_TRUE(r.started) << c.name << ": " << r.error;
    EXPECT_EQ(c.want_exit, r.exit_code) << c.name << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.want_output)) << c.name << "\n" << r.output;
    EXPECT_EQ(c.want_lines, capture.Lines()) << c.name << "\n" << tess_test::JoinLines(capture.Lines());
  }
}

// Exit code 101 marks a failed load and 100 a usage error. A found engine makes the driver exit
// with the 1 that NqIsExistUpdate returns.
TEST(EngineDriver, TakesTheEngineFromTheFolderItIsAskedFor) {
  DriverFolder folder;
  tess_test::TempDir empty("tess-noengine");
  const struct {
    const char* name;
    std::vector<std::string> where;
    DWORD want_exit;
    std::string want_output;
  } cases[] = {
      {"--dir with the engine", {"--dir", FakeEngineDir()}, 1,
       "loading " + FakeEngineDir() + "\\TsfetchV.dll"},
      {"--dir without it", {"--dir", empty.path()}, 101, "cannot load " + empty.path()},
      {"--from exe", {"--from", "exe"}, 1, "loading " + folder.path() + "\\TsfetchV.dll"},
      {"--from bogus", {"--from", "elsewhere"}, 100, "--from takes search, system or exe"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.where;
    // The location options go before the call, and the call is the same for every case.
    args.insert(args.end(), {"NqIsExistUpdate", "x", "y"});
    tess_test::ProcessOptions options;
    options.capture_output = true;
    tess_test::RunResult r = tess_test::RunProcess(folder.driver(), args, options, 60000);
    ASSERT_TRUE(r.started) << c.name << ": " << r.error;
    EXPECT_EQ(c.want_exit, r.exit_code) << c.name << "\n" << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.want_output)) << c.name << "\n" << r.output;
  }
}

}  // namespace
