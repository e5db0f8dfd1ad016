// NqHTTPCopyDown against a real HTTP server serving a server tree: every
// planned file is staged under its "$" name beside its final path and its move
// recorded in tspend.cfg; the real pending-move program Tspend.exe then turns
// the staged tree into what NqHTTPDownload installs from the same server.
// Asserts the staged files' bytes, the final files left alone, every section
// of the pending-move list, the boxes (none but the decompress error), the
// debug lines, the result and "Update", and the requests the server saw.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "process_helper.h"
#include "scoped_handle.h"
#include "suite_registry.h"
#include "update_test_support.h"

namespace {

using tess_test::Crc32Text;
using update_test::PendingMoves;
using update_test::ScopedFile;

constexpr char kErrorCaption[] = "Tessarin Suite Download";
constexpr char kDecompressText[] = "Error occurs while decompressing the file.";
// The progress window's caption when no language file names another.
constexpr char kProgressCaption[] = "[ZOKRA] update service";

std::string Windows(const std::string& name) { return update_test::WindowsDir() + "\\" + name; }
std::string System(const std::string& name) { return engine_test::SystemDir() + "\\" + name; }

// What one call of NqHTTPCopyDown did.
struct CopyDownRun {
  int result = -1;
  std::vector<std::string> lines;            // debug lines of the call
  // Every other box or dialog of this process.
  std::vector<tess_test::SeenDialog> boxes;
  bool progressWindowShown = false;
  std::string update;                        // "Update" afterwards
  // Each decompress error box: its text, and whether its owner was the
  // progress window (true), no window (false).
  std::vector<std::string> errorTexts;
  std::vector<bool> errorOwnedByProgressWindow;
  std::vector<bool> errorIconIsError;        // the box shows the system's error icon
  bool errorOwnerUnexpected = false;         // owned by some other window
};

// Presses "OK" on every decompress error box of this process, noting its
// text and owner first.
class ErrorBoxProbe {
 public:
  explicit ErrorBoxProbe(CopyDownRun* run) : run_(run), thread_([this] { Run(); }) {}
  ~ErrorBoxProbe() {
    stopping_ = true;
    thread_.join();
  }

 private:
  void Run() {
    tess_test::DialogQuery query;
    query.caption = kErrorCaption;
    query.process_id = GetCurrentProcessId();
    tess_test::DialogQuery progress;
    progress.caption = kProgressCaption;
    progress.process_id = GetCurrentProcessId();
    std::vector<HWND> seen;
    while (!stopping_) {
      const HWND box = tess_test::WaitForDialog(query, 50);
      if (!box || std::find(seen.begin(), seen.end(), box) != seen.end()) continue;
      seen.push_back(box);
      const HWND owner = GetWindow(box, GW_OWNER);
      const HWND progressWindow = tess_test::FindDialog(progress);
      run_->errorTexts.push_back(tess_test::ReadDialog(box).text);
      run_->errorOwnedByProgressWindow.push_back(owner != nullptr && owner == progressWindow);
      // The box runs in this process, so its icon is this process's shared
      // copy of the system icon (the message box's icon control is 0x440).
      const LRESULT icon = SendMessageA(GetDlgItem(box, 0x440), STM_GETICON, 0, 0);
      run_->errorIconIsError.push_back(icon != 0 &&
                                       reinterpret_cast<HICON>(icon) == LoadIconA(nullptr, IDI_HAND));
      if (owner != nullptr && owner != progressWindow) run_->errorOwnerUnexpected = true;
      tess_test::PressButton(box, "OK");
    }
  }

  CopyDownRun* run_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Loads TsfetchV.dll afresh, calls NqHTTPCopyDown(url, installDir,
// showProgress) and frees it again.
CopyDownRun RunCopyDown(const std::string& url, const std::string& installDir, int showProgress) {
  CopyDownRun run;
  tess_test::DebugCapture capture;
  engine_test::EngineLibrary engine;
  if (!engine.loaded()) return run;
  capture.Clear();  // the lines of the load are not the call's
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  watcher.AnswerCaption(kProgressCaption, tess_test::DialogAnswer::Leave());
  watcher.AnswerCaption(kErrorCaption, tess_test::DialogAnswer::Leave());  // the probe answers
  {
    ErrorBoxProbe probe(&run);
    run.result = engine.CopyDown(url.c_str(), installDir.c_str(), showProgress);
  }
  for (const tess_test::SeenDialog& box : watcher.Seen()) {
    if (box.caption == kProgressCaption) {
      run.progressWindowShown = true;
    } else if (box.caption != kErrorCaption) {
      run.boxes.push_back(box);
    }
  }
  run.lines = capture.Lines();
  run.update = update_test::UpdateValue();
  return run;
}

std::string Move(int section, const std::string& from, const std::string& to) {
  return "[" + std::to_string(section) + "] " + from + " -> " + to;
}

// Every file of `folder` (not below it) by name with its bytes; folders as "<dir>".
using Tree = std::map<std::string, std::string>;
Tree FolderFiles(const std::string& folder) {
  Tree tree;
  for (const std::string& name : tess_test::FolderNames(folder)) {
    const std::string path = folder + "\\" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    tree[name] = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                     ? "<dir>"
                     : tess_test::ReadFileBytes(path);
  }
  return tree;
}

// The bytes at `path`, "(missing)" when there is no file.
std::string BytesAt(const std::string& path) {
  return tess_test::FileExists(path) ? tess_test::ReadFileBytes(path) : "(missing)";
}

struct TspendRun {
  DWORD exitCode = 0;
  std::vector<std::string> lines;  // standard output and error, line ends removed
};

// Runs the pending-move program Tspend.exe on `installDir`.
TspendRun RunTspend(std::vector<std::string> args) {
  tess_test::ProcessOptions options;
  options.capture_output = true;
  const tess_test::RunResult result =
      tess_test::RunProcess(tess_test::ExecutableDir() + "\\Tspend.exe", args, options, 30000);
  TspendRun run;
  EXPECT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.timed_out);
  run.exitCode = result.exit_code;
  run.lines = result.OutputLines();
  return run;
}

std::string Joined(const std::vector<std::string>& lines) { return tess_test::JoinLines(lines); }

class CopyDownTest : public ::testing::Test {
 protected:
  std::string Install(const std::string& name) const { return install_.Join(name); }

  // Serves `bytes` packed as `target` at "/PACK/<package>" and adds its line.
  void Publish(const std::string& package, const std::string& target, const std::string& bytes,
               const std::string& destType = "1", const std::string& value = "-",
               const std::string& category = "0") {
    server_.tree().AddPackage("/PACK/" + package, target, bytes);
    manifest_.Add(package, target, bytes, destType, value, category);
  }
  // Publishes the manifest and expects every file of the tree once.
  void Serve() {
    server_.tree().SetManifest(manifest_);
    server_.http().Clear();
    server_.tree().ExpectAll(server_.http());
  }

  update_test::UpdateServer server_;
  tess_test::ManifestBuilder manifest_;
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
  tess_test::TempDir install_{"copy-down"};
};

TEST_F(CopyDownTest, StagesEveryKindOfEntryAndTspendInstallsWhatNqHTTPDownloadInstalls) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"Lan", "English"},
               {"Patch", "TRUE"}, {"BOIP", "TRUE"}, {"DefaultAllow", "allow1"}, {"PolicyIP", "10.0.0.1"},
               {"PolicyPort", "8080"}, {"UpdateType", "1"}, {"Type", "usb"}});
  // Files in the prefix's Windows and system folders, final and staged.
  ScopedFile winFile(Windows("tscd_win.dll"), nullptr);
  ScopedFile winStaged(Windows("$tscd_win.dll"), nullptr);
  ScopedFile sysFile(System("tscd_sys.dll"), nullptr);
  ScopedFile sysStaged(System("$tscd_sys.dll"), nullptr);
  ScopedFile bulletin(System("bulletin_cd.ini"), nullptr);
  ScopedFile advisory(System("tsadvis.ini"), "old advisory");
  ScopedFile advisoryStaged(System("$tsadvis.ini"), nullptr);

  const struct {
    const char* package;
    const char* target;
    const char* bytes;
    const char* destType;
    const char* value;
    const char* category;
  } files[] = {
      {"app.ui", "app.exe", "new application", "1", "-", "0"},
      {"win.ui", "tscd_win.dll", "windows folder file", "2", "-", "0"},
      {"sys.ui", "tscd_sys.dll", "system folder file", "4", "-", "0"},
      {"lang.ui", "english.txt", "[LANGUAGE]\r\n", "1", "English", "Language"},
      {"bull.ui", "bulletin_cd.ini", "[BULLETIN]\r\n", "4", "English", "Bulletin"},
      {"allow.ui", "allow.lst", "allowed", "1", "ALLOW1", "DefaultAllow"},
      {"hosts.ui", "tshosts.lst", "10.0.0.1 hosts", "1", "10.0.0.1", "PolicyIP"},  // already the fixed name
      {"gates.ui", "gates.lst", "8080 gates", "1", "8080", "PolicyPort"},
      {"usb.ui", "usbguard.sys", "usb guard", "1", "-", "USB"},
      {"renew.ui", "Tsrenew.exe", "new updater", "1", "-", "0"},
  };
  for (const auto& f : files) Publish(f.package, f.target, f.bytes, f.destType, f.value, f.category);
  // Another language's file under the same target name: not selected, never
  // fetched, and no reason for the English one to fail.
  manifest_.Add("lang_ko.ui", "english.txt", "[KOREAN]\r\n", "1", "Korean", "Language");
  Serve();

  ASSERT_TRUE(tess_test::WriteFileBytes(Install("app.exe"), "old application"));
  SetFileAttributesA(Install("app.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  const CopyDownRun run = RunCopyDown(server_.url(), install_.path(), 0);
  EXPECT_EQ(1, run.result) << Joined(run.lines);
  EXPECT_EQ("TRUE", run.update);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_FALSE(run.progressWindowShown);
  server_.http().VerifyRequests();
  // Copy-down writes neither the install folder nor the confirmation, only
  // that no trusted root is set; the package library is loaded by the
  // pre-check and by the staging.
  const std::vector<std::string> wantLines = {engine_test::kNoTrustedRootLine, "theApp.m_sType is not empty",
                                              Install("nqbundle.dll"), "theApp.m_sType is not empty",
                                              Install("nqbundle.dll")};
  EXPECT_EQ(wantLines, run.lines) << Joined(run.lines);

  const std::vector<std::string> wantMoves = {
      Move(1, Install("$app.exe"), Install("app.exe")),
      Move(2, Windows("$tscd_win.dll"), Windows("tscd_win.dll")),
      Move(3, System("$tscd_sys.dll"), System("tscd_sys.dll")),
      Move(4, Install("$tsmsg.txt"), Install("tsmsg.txt")),
      Move(5, System("$tsadvis.ini"), System("tsadvis.ini")),
      Move(6, Install("$tspermit.lst"), Install("tspermit.lst")),
      Move(7, Install("$tshosts.lst"), Install("tshosts.lst")),
      Move(8, Install("$tsgates.lst"), Install("tsgates.lst")),
      Move(9, Install("$usbguard.sys"), Install("$usbguard.sys")),
      Move(10, Install("$Tsrenew.exe"), Install("Tsrenew.exe")),
  };
  EXPECT_EQ(wantMoves, PendingMoves(install_.path())) << Joined(PendingMoves(install_.path()));

  const Tree wantStagedInstall = {
      {"$Tsrenew.exe", "new updater"}, {"$app.exe", "new application"}, {"$tsgates.lst", "8080 gates"},
      {"$tshosts.lst", "10.0.0.1 hosts"}, {"$tsmsg.txt", "[LANGUAGE]\r\n"}, {"$tspermit.lst", "allowed"},
      {"$usbguard.sys", "usb guard"}, {"app.exe", "old application"},
      {"tspend.cfg", tess_test::ReadFileBytes(Install("tspend.cfg"))},
  };
  EXPECT_EQ(wantStagedInstall, FolderFiles(install_.path()));
  const struct {
    std::string path;
    std::string want;
  } outside[] = {
      {Windows("$tscd_win.dll"), "windows folder file"}, {Windows("tscd_win.dll"), "(missing)"},
      {System("$tscd_sys.dll"), "system folder file"},   {System("tscd_sys.dll"), "(missing)"},
      {System("$tsadvis.ini"), "[BULLETIN]\r\n"},        {System("tsadvis.ini"), "old advisory"},
      {System("bulletin_cd.ini"), "(missing)"},          {System("$bulletin_cd.ini"), "(missing)"},
  };
  for (const auto& f : outside) EXPECT_EQ(f.want, BytesAt(f.path)) << f.path;
  // The final file's attributes are cleared, so that its move can replace it.
  EXPECT_EQ(0u, GetFileAttributesA(Install("app.exe").c_str()) & FILE_ATTRIBUTE_READONLY);

  // The pending-move program finishes every record in section order.
  const TspendRun moved = RunTspend({install_.path()});
  EXPECT_EQ(0u, moved.exitCode) << Joined(moved.lines);
  std::vector<std::string> wantReport;
  for (size_t i = 0; i < wantMoves.size(); ++i) {
    const std::string& move = wantMoves[i];
    const size_t space = move.find(' ');
    wantReport.push_back(move.substr(0, space) + (i == 8 ? " already in place: " : " moved: ") +
                         move.substr(space + 1));
  }
  EXPECT_EQ(wantReport, moved.lines);

  const Tree installedByCopyDown = FolderFiles(install_.path());
  const Tree wantInstalled = {
      {"$usbguard.sys", "usb guard"}, {"Tsrenew.exe", "new updater"}, {"app.exe", "new application"},
      {"tsgates.lst", "8080 gates"},  {"tshosts.lst", "10.0.0.1 hosts"}, {"tsmsg.txt", "[LANGUAGE]\r\n"},
      {"tspermit.lst", "allowed"},
  };
  EXPECT_EQ(wantInstalled, installedByCopyDown);
  std::vector<std::string> outsideByCopyDown;
  for (const std::string& path : {Windows("tscd_win.dll"), Windows("$tscd_win.dll"), System("tscd_sys.dll"),
                                  System("$tscd_sys.dll"), System("tsadvis.ini"), System("$tsadvis.ini"),
                                  System("bulletin_cd.ini")})
    outsideByCopyDown.push_back(path + ": " + BytesAt(path));
  EXPECT_EQ((std::vector<std::string>{Windows("tscd_win.dll") + ": windows folder file",
                                      Windows("$tscd_win.dll") + ": (missing)",
                                      System("tscd_sys.dll") + ": system folder file",
                                      System("$tscd_sys.dll") + ": (missing)",
                                      System("tsadvis.ini") + ": [BULLETIN]\r\n",
                                      System("$tsadvis.ini") + ": (missing)",
                                      System("bulletin_cd.ini") + ": (missing)"}),
            outsideByCopyDown);

  // A second run finds nothing to do and changes nothing.
  const TspendRun again = RunTspend({install_.path()});
  EXPECT_EQ(0u, again.exitCode);
  EXPECT_EQ(std::vector<std::string>{"no pending moves"}, again.lines);
  EXPECT_EQ(installedByCopyDown, FolderFiles(install_.path()));

  // NqHTTPDownload from the same server into a second install folder, with
  // the same start (the files outside the install folder removed again, so
  // that they are fetched too), installs the same bytes.
  for (const std::string& path : {Windows("tscd_win.dll"), System("tscd_sys.dll")}) DeleteFileA(path.c_str());
  ASSERT_TRUE(tess_test::WriteFileBytes(System("tsadvis.ini"), "old advisory"));
  tess_test::TempDir second("copy-down-compare");
  ASSERT_TRUE(tess_test::WriteFileBytes(second.Join("app.exe"), "old application"));
  SetFileAttributesA(second.Join("app.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  server_.http().Clear();
  server_.tree().ExpectAll(server_.http());
  const update_test::DownloadRun download = update_test::RunDownload(server_.url(), second.path());
  EXPECT_EQ(1, download.result) << Joined(download.lines);
  server_.http().VerifyRequests();
  EXPECT_EQ(installedByCopyDown, FolderFiles(second.path()));
  std::vector<std::string> outsideByDownload;
  for (const std::string& path : {Windows("tscd_win.dll"), Windows("$tscd_win.dll"), System("tscd_sys.dll"),
                                  System("$tscd_sys.dll"), System("tsadvis.ini"), System("$tsadvis.ini"),
                                  System("bulletin_cd.ini")})
    outsideByDownload.push_back(path + ": " + BytesAt(path));
  EXPECT_EQ(outsideByCopyDown, outsideByDownload);
}

TEST_F(CopyDownTest, TspendStoppedAfterItsFirstMoveFinishesOnTheNextRun) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}});
  Publish("a.ui", "a.dll", "new a");
  Publish("b.ui", "b.dll", "new b");
  Publish("c.ui", "c.dll", "new c");
  Serve();
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("a.dll"), "old a"));

  const CopyDownRun run = RunCopyDown(server_.url(), install_.path(), 0);
  ASSERT_EQ(1, run.result) << Joined(run.lines);
  const std::vector<std::string> moves = {Move(1, Install("$a.dll"), Install("a.dll")),
                                          Move(2, Install("$b.dll"), Install("b.dll")),
                                          Move(3, Install("$c.dll"), Install("c.dll"))};
  ASSERT_EQ(moves, PendingMoves(install_.path()));

  // The first move is done, its record not yet taken out: as a crash then.
  const TspendRun crashed = RunTspend({install_.path(), "--stop-after", "1"});
  EXPECT_EQ(99u, crashed.exitCode) << Joined(crashed.lines);
  EXPECT_EQ("new a", BytesAt(Install("a.dll")));
  EXPECT_EQ("(missing)", BytesAt(Install("b.dll")));
  EXPECT_EQ(moves, PendingMoves(install_.path()));

  const TspendRun finished = RunTspend({install_.path()});
  EXPECT_EQ(0u, finished.exitCode) << Joined(finished.lines);
  EXPECT_EQ((std::vector<std::string>{"[1] dropped: nothing staged: " + Install("$a.dll") + " -> " + Install("a.dll"),
                                      "[2] moved: " + Install("$b.dll") + " -> " + Install("b.dll"),
                                      "[3] moved: " + Install("$c.dll") + " -> " + Install("c.dll")}),
            finished.lines);
  EXPECT_EQ((Tree{{"a.dll", "new a"}, {"b.dll", "new b"}, {"c.dll", "new c"}}), FolderFiles(install_.path()));
}

TEST_F(CopyDownTest, EachRunNumbersItsMovesFromOneAndKeepsAnOlderRunsHigherSections) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}});
  Publish("a.ui", "a.dll", "new a");
  Publish("b.ui", "b.dll", "new b");
  Publish("c.ui", "c.dll", "new c");
  Serve();
  const CopyDownRun first = RunCopyDown(server_.url(), install_.path(), 0);
  ASSERT_EQ(1, first.result) << Joined(first.lines);

  // The server now lists one other file only.
  manifest_ = tess_test::ManifestBuilder();
  Publish("d.ui", "d.dll", "new d");
  server_.tree().SetManifest(manifest_);
  server_.http().Clear();
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  server_.tree().Expect(server_.http(), "/PACK/d.ui");
  const CopyDownRun second = RunCopyDown(server_.url(), install_.path(), 0);
  EXPECT_EQ(1, second.result) << Joined(second.lines);
  server_.http().VerifyRequests();
  EXPECT_EQ((std::vector<std::string>{Move(1, Install("$d.dll"), Install("d.dll")),
                                      Move(2, Install("$b.dll"), Install("b.dll")),
                                      Move(3, Install("$c.dll"), Install("c.dll"))}),
            PendingMoves(install_.path()));
  EXPECT_EQ("new d", BytesAt(Install("$d.dll")));
}

TEST_F(CopyDownTest, AnEmptyPlanStagesNothingAndSucceeds) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  Publish("a.ui", "a.dll", "current a");
  Serve();
  server_.http().Clear();
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("a.dll"), "current a"));

  const CopyDownRun run = RunCopyDown(server_.url(), install_.path(), 1);
  EXPECT_EQ(1, run.result) << Joined(run.lines);
  EXPECT_EQ("FALSE", run.update);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  server_.http().VerifyRequests();
  EXPECT_EQ((Tree{{"a.dll", "current a"}}), FolderFiles(install_.path()));
}

// One planned file that cannot be staged, between two that can: it fails the
// call and gets no record; the others are staged and recorded all the same.
TEST_F(CopyDownTest, AFileThatCannotBeStagedGetsNoRecordAndTheOthersStillDo) {
  const std::string good = tess_test::MakePackage("bad.dll", "new bad");
  const struct {
    const char* row;
    std::string served;        // the bytes at "/PACK/bad.ui"
    bool folderInTheWay;       // a folder at the "$" path
    bool wantDecompressBox;
  } cases[] = {
      {"not a package", "this is not a package", false, false},
      {"a package that cannot be unpacked", tess_test::Damaged(good), false, true},
      {"a package whose entry has another name", tess_test::WithStoredName(good, "other.dll"), false, false},
      {"a folder at the \"$\" path", good, true, false},
  };
  for (const auto& c : cases) {
    for (int showProgress : {0, 1}) {
      const std::string row = std::string(c.row) + ", show progress " + std::to_string(showProgress);
      SCOPED_TRACE(row);
      tess_test::TempDir install("copy-down-fault");
      info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
      manifest_ = tess_test::ManifestBuilder();
      Publish("a.ui", "a.dll", "new a");
      server_.tree().AddFile("/PACK/bad.ui", c.served);
      manifest_.Add("bad.ui", "bad.dll", "new bad", "1", "-", "0");
      Publish("c.ui", "c.dll", "new c");
      Serve();
      if (c.folderInTheWay) {
        ASSERT_TRUE(CreateDirectoryA(install.Join("$bad.dll").c_str(), nullptr));
      }

      const CopyDownRun run = RunCopyDown(server_.url(), install.path(), showProgress);
      EXPECT_EQ(0, run.result) << Joined(run.lines);
      EXPECT_EQ("TRUE", run.update) << "the other files were staged";
      EXPECT_EQ(showProgress == 1, run.progressWindowShown);
      EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
      server_.http().VerifyRequests();
      if (c.wantDecompressBox) {
        EXPECT_EQ(std::vector<std::string>{std::string("bad.ui\n") + kDecompressText}, run.errorTexts);
        // Owned by the progress window when there is one, else by no window.
        EXPECT_EQ(std::vector<bool>{showProgress == 1}, run.errorOwnedByProgressWindow);
        EXPECT_FALSE(run.errorOwnerUnexpected);
        EXPECT_EQ(std::vector<bool>{true}, run.errorIconIsError) << "MB_ICONERROR";
      } else {
        EXPECT_TRUE(run.errorTexts.empty()) << Joined(run.errorTexts);
      }
      EXPECT_EQ((std::vector<std::string>{Move(1, install.Join("$a.dll"), install.Join("a.dll")),
                                          Move(2, install.Join("$c.dll"), install.Join("c.dll"))}),
                PendingMoves(install.path()));
      Tree want = {{"$a.dll", "new a"}, {"$c.dll", "new c"},
                   {"tspend.cfg", tess_test::ReadFileBytes(install.Join("tspend.cfg"))}};
      if (c.folderInTheWay) want["$bad.dll"] = "<dir>";
      EXPECT_EQ(want, FolderFiles(install.path()));
    }
  }
}

}  // namespace
