// NqHTTPDownload against a real HTTP server serving a server tree: the
// manifest is fetched and selected, what differs is fetched once and placed
// (every destination type, the five fixed names, a skin archive, the updater,
// a "USB" entry), current files are never fetched, and a second run finds
// nothing to do. Asserts the installed tree by CRC-32, the debug lines, the
// "Update" value and the requests the server saw. With the progress window:
// the window while the packages are fetched, naming each file, and the
// completion box that closes by itself. A new load of the engine updates as
// if no earlier load had run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "suite_registry.h"
#include "update_test_support.h"

using namespace tess::engine;

namespace {

using engine_test::InfoRecord;
using tess_test::Crc32Text;
using update_test::DownloadRun;
using update_test::ScopedFile;

std::string Lines(const DownloadRun& run) { return tess_test::JoinLines(run.lines); }

// The CRC text of the file at `path`, "(missing)" when there is none.
std::string InstalledCrc(const std::string& path) {
  if (!tess_test::FileExists(path)) return "(missing)";
  return Crc32Text(tess_test::ReadFileBytes(path));
}

class UpdateInstallTest : public ::testing::Test {
 protected:
  std::string Install(const std::string& name) const { return install_.Join(name); }
  std::string System(const std::string& name) const { return engine_test::SystemDir() + "\\" + name; }
  std::string Windows(const std::string& name) const { return update_test::WindowsDir() + "\\" + name; }

  // Serves `bytes` packed as `target` at "/PACK/<package>" and adds its line.
  void Publish(const std::string& package, const std::string& target, const std::string& bytes,
               const std::string& destType, const std::string& value, const std::string& category) {
    server_.tree().AddPackage("/PACK/" + package, target, bytes);
    manifest_.Add(package, target, bytes, destType, value, category);
  }

  update_test::UpdateServer server_;
  tess_test::ManifestBuilder manifest_;
  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
  tess_test::TempDir install_{"update-install"};
};

TEST_F(UpdateInstallTest, InstallsEveryKindOfEntryOnceAndThenNothing) {
  const std::string sys = engine_test::SystemDir();
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"Lan", "English"},
               {"Patch", "TRUE"}, {"BOIP", "TRUE"}, {"DefaultAllow", "allow1"}, {"PolicyIP", "10.0.0.1"},
               {"PolicyPort", "8080"}, {"UpdateType", "1"}});
  ScopedFile winFile(Windows("tswin_e2e.dll"), nullptr);
  ScopedFile sysFile(System("tssys_e2e.dll"), nullptr);
  ScopedFile bulletin(System("bulletin_e2e.ini"), nullptr);
  ScopedFile advisory(System("tsadvis.ini"), "old advisory");
  update_test::UnzipProbe unzip(System("Tsexpand.dll"));

  const struct {
    const char* package;
    const char* target;
    std::string bytes;
    const char* destType;
    const char* value;
    const char* category;
  } files[] = {
      {"app.ui", "app.exe", "new application", "1", "-", "0"},
      {"cur.ui", "cur.dll", "current library", "1", "-", "0"},
      {"win.ui", "tswin_e2e.dll", "windows folder file", "2", "-", "0"},
      {"sys.ui", "tssys_e2e.dll", "system folder file", "4", "-", "0"},
      {"lang.ui", "english.txt", "[LANGUAGE]\r\n", "1", "English", "Language"},
      {"bull.ui", "bulletin_e2e.ini", "[BULLETIN]\r\n", "4", "English", "Bulletin"},
      {"allow.ui", "allow.lst", "allowed", "1", "ALLOW1", "DefaultAllow"},
      {"hosts.ui", "tshosts.lst", "10.0.0.1 hosts", "1", "10.0.0.1", "PolicyIP"},
      {"gates.ui", "gates.lst", "8080 gates", "1", "8080", "PolicyPort"},
      {"skin.ui", "Skin.zip", update_test::SkinArchive("skin"), "1", "-", "0"},
      {"renew.ui", "Tsrenew.exe", "new updater", "1", "-", "0"},
      {"mouse.ui", "mouse.dll", "not selected", "1", "-", "8"},
      {"usb.ui", "usb.dll", "not selected", "1", "-", "USB"},
  };
  for (const auto& f : files) Publish(f.package, f.target, f.bytes, f.destType, f.value, f.category);
  // Lines the engine does not take, each named in a debug line.
  manifest_.AddLine("evil.ui=..\\evil.dll,00000000,1,-,0,0,4");
  manifest_.AddLine("odd.ui=odd.dll," + Crc32Text("odd") + ",3,-,0,0,3");
  manifest_.AddLine("short.ui=short.dll,00000000,1,-,0");
  server_.tree().SetManifest(manifest_);

  ASSERT_TRUE(tess_test::WriteFileBytes(Install("app.exe"), "old application"));
  SetFileAttributesA(Install("app.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("cur.dll"), "current library"));
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("Tsrenew.exe"), "running updater"));

  for (const char* path : {"/PACK/tsman.ui", "/PACK/app.ui", "/PACK/win.ui", "/PACK/sys.ui", "/PACK/lang.ui",
                           "/PACK/bull.ui", "/PACK/allow.ui", "/PACK/hosts.ui", "/PACK/gates.ui", "/PACK/skin.ui",
                           "/PACK/renew.ui"})
    server_.tree().Expect(server_.http(), path);

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_EQ("TRUE", run.update);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_FALSE(run.packerLoadedAfter) << "the package library is unloaded after the call";
  EXPECT_FALSE(run.unzipLoadedAfter) << "the unzip plug-in is unloaded after its call";
  server_.http().VerifyRequests();

  const std::vector<std::string> wantLines = {
      install_.path(),
      "[QTESS] confirm(TRUE)",
      engine_test::kNoTrustedRootLine,
      "theApp.m_sType is empty",
      sys + "\\nqbundle.dll",
      "[QTESS] skipped manifest line \"evil.ui=..\\evil.dll,00000000,1,-,0,0,4\": target name is not a plain file "
      "name",
      "[QTESS] skipped manifest line \"odd.ui=odd.dll," + Crc32Text("odd") +
          ",3,-,0,0,3\": destination type is not 1, 2 or 4",
      "[QTESS] skipped manifest line \"short.ui=short.dll,00000000,1,-,0\": fewer than seven fields",
      "theApp.m_sType is empty",
      sys + "\\nqbundle.dll",
      Install("app.exe"),
      Windows("tswin_e2e.dll"),
      System("tssys_e2e.dll"),
      Install("english.txt"),
      Install("tsmsg.txt"),
      Install("english.txt"),
      System("bulletin_e2e.ini"),
      System("tsadvis.ini"),
      System("bulletin_e2e.ini"),
      Install("allow.lst"),
      Install("tspermit.lst"),
      Install("allow.lst"),
      Install("tshosts.lst"),
      Install("gates.lst"),
      Install("tsgates.lst"),
      Install("gates.lst"),
      Install("Skin.zip"),
      sys + "\\Tsexpand.dll",
      "[QTESS] not CopyFile Tsrenew.exe",
  };
  EXPECT_EQ(wantLines, run.lines) << Lines(run);

  const struct {
    std::string path;
    std::string wantCrc;
  } installed[] = {
      {Install("app.exe"), Crc32Text("new application")},
      {Install("cur.dll"), Crc32Text("current library")},
      {Windows("tswin_e2e.dll"), Crc32Text("windows folder file")},
      {System("tssys_e2e.dll"), Crc32Text("system folder file")},
      {Install("tsmsg.txt"), Crc32Text("[LANGUAGE]\r\n")},
      {System("tsadvis.ini"), Crc32Text("[BULLETIN]\r\n")},
      {Install("tspermit.lst"), Crc32Text("allowed")},
      {Install("tshosts.lst"), Crc32Text("10.0.0.1 hosts")},
      {Install("tsgates.lst"), Crc32Text("8080 gates")},
      {Install("Skin.zip"), Crc32Text(update_test::SkinArchive("skin"))},
      {Install("Tsrenew.exe"), Crc32Text("running updater")},
      {Install("english.txt"), "(missing)"},
      {System("bulletin_e2e.ini"), "(missing)"},
      {Install("allow.lst"), "(missing)"},
      {Install("gates.lst"), "(missing)"},
      {Install("mouse.dll"), "(missing)"},
      {Install("$usb.dll"), "(missing)"},
  };
  for (const auto& f : installed) EXPECT_EQ(f.wantCrc, InstalledCrc(f.path)) << f.path;
  // The skin archive went to the plug-in with the install folder, whose
  // "skin" folder exists; nothing else is left there (no temporary files, no
  // work folder).
  EXPECT_EQ(System("Tsexpand.dll") + "|" + Install("Skin.zip") + "|" + install_.path() + "\r\n",
            tess_test::ReadFileBytes(Install("unzip-probe.log")));
  EXPECT_EQ((std::vector<std::string>{"Skin.zip", "Tsrenew.exe", "app.exe", "cur.dll", "skin", "tsgates.lst",
                                      "tshosts.lst", "tsmsg.txt", "tspermit.lst", "unzip-probe.log"}),
            tess_test::FolderNames(install_.path()));

  // Second run: everything is current but the updater, which is fetched and
  // kept again; nothing is placed.
  server_.http().Clear();
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  server_.tree().Expect(server_.http(), "/PACK/renew.ui");
  const DownloadRun again = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, again.result) << Lines(again);
  EXPECT_EQ("FALSE", again.update);
  EXPECT_EQ("[QTESS] not CopyFile Tsrenew.exe", again.lines.back()) << Lines(again);
  server_.http().VerifyRequests();
}

TEST_F(UpdateInstallTest, UsbEntryTakesItsDollarNameAndANewUpdaterIsPlaced) {
  // "Type" set: the package library is looked for in the install folder
  // first, then by its plain name.
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"Type", "usb"},
               {"UpdateType", "1"}});
  Publish("usb.ui", "usbtool.exe", "usb tool", "1", "-", "USB");
  Publish("renew.ui", "Tsrenew.exe", "first updater", "1", "-", "0");
  server_.tree().SetManifest(manifest_);
  server_.tree().ExpectAll(server_.http());

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_EQ("TRUE", run.update);
  server_.http().VerifyRequests();
  EXPECT_EQ((std::vector<std::string>{install_.path(), "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine,
                                      "theApp.m_sType is not empty",
                                      Install("nqbundle.dll"), "theApp.m_sType is not empty", Install("nqbundle.dll"),
                                      "[QTESS] CopyFile Tsrenew.exe"}),
            run.lines)
      << Lines(run);
  EXPECT_EQ(Crc32Text("usb tool"), InstalledCrc(Install("$usbtool.exe")));
  EXPECT_EQ("(missing)", InstalledCrc(Install("usbtool.exe")));
  EXPECT_EQ(Crc32Text("first updater"), InstalledCrc(Install("Tsrenew.exe")));

  // The "$" copy is the installed one: current, not fetched again.
  server_.http().Clear();
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  const DownloadRun again = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, again.result) << Lines(again);
  EXPECT_EQ("FALSE", again.update);
  server_.http().VerifyRequests();
}

TEST_F(UpdateInstallTest, DuplicateLinesAreFetchedOnce) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}});
  Publish("a.ui", "a.exe", "alpha", "1", "-", "0");
  manifest_.Add("a.ui", "a.exe", "alpha", "1", "-", "0");      // the same line again
  manifest_.Add("a2.ui", "a.exe", "alpha", "1", "-", "0");     // another package, same file
  server_.tree().SetManifest(manifest_);
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  server_.tree().Expect(server_.http(), "/PACK/a.ui");

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  server_.http().VerifyRequests();
  EXPECT_EQ(Crc32Text("alpha"), InstalledCrc(Install("a.exe")));
  const std::string crc = Crc32Text("alpha");
  for (const std::string& want :
       {"[QTESS] skipped manifest line \"a.ui=a.exe," + crc + ",1,-,0,0,5\": package already planned",
        "[QTESS] skipped manifest line \"a2.ui=a.exe," + crc + ",1,-,0,0,5\": installed file already planned"}) {
    EXPECT_NE(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), want)) << want << "\n" << Lines(run);
  }
}

TEST_F(UpdateInstallTest, PackagesAUrlWouldNotKeepAreSkippedAndNeverFetched) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  Publish("good.ui", "good.exe", "good file", "1", "-", "0");
  // Each would ask the server for another file than "/PACK/<package>":
  // "%2e%2e%2f" is "../" once decoded, "#" and "?" end the path.
  const struct {
    const char* package;
    const char* target;
  } hostile[] = {
      {"%2e%2e%2f%2e%2e%2fx", "u1.exe"},
      {"%2e%2e%2fgood.ui", "u2.exe"},
      {"u3#.ui", "u3.exe"},
      {"u4 x.ui", "u4.exe"},
      {"u5;x.ui", "u5.exe"},
      {"caf\xE9.ui", "u6.exe"},
  };
  std::vector<std::string> lines;
  for (const auto& h : hostile) {
    lines.push_back(std::string(h.package) + "=" + h.target + ",00000000,1,-,0,0,9");
    manifest_.AddLine(lines.back());
  }
  server_.tree().SetManifest(manifest_);
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  server_.tree().Expect(server_.http(), "/PACK/good.ui");

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_EQ("TRUE", run.update);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  server_.http().VerifyRequests();  // any other request is reported here
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string want = "[QTESS] skipped manifest line \"" + lines[i] +
                             "\": package name holds a character that a URL path does not keep";
    EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), want)) << Lines(run);
  }
  EXPECT_EQ(Crc32Text("good file"), InstalledCrc(Install("good.exe")));
  EXPECT_EQ((std::vector<std::string>{"good.exe"}), tess_test::FolderNames(install_.path()));
}

// What another thread saw of the progress window while NqHTTPDownload ran on
// the test's thread: it reads texts without sending the window a message, so
// it never waits for the engine's thread.
class ProgressWindowObserver {
 public:
  ProgressWindowObserver() : thread_([this] { Run(); }) {}
  ~ProgressWindowObserver() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

  HWND window() const { return window_; }
  std::string windowClass() const { return windowClass_; }
  std::string barClass() const { return barClass_; }
  // The file-name texts in the order shown, each change once.
  std::vector<std::string> fileNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fileNames_;
  }
  // The overall percentage texts seen while `fileName` was shown.
  std::vector<std::string> percentagesWhile(const std::string& fileName) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> seen;
    for (const auto& shown : percentages_)
      if (shown.first == fileName) seen.push_back(shown.second);
    return seen;
  }

 private:
  void Run() {
    tess_test::DialogQuery query;
    query.caption = "[ZOKRA] update service";
    query.process_id = GetCurrentProcessId();
    while (!done_) {
      const HWND window = tess_test::FindDialog(query);
      if (window) {
        if (!window_) {
          window_ = window;
          windowClass_ = tess_test::WindowClass(window);
          barClass_ = tess_test::WindowClass(GetDlgItem(window, 9000));
        }
        const std::string name = tess_test::WindowText(GetDlgItem(window, 9003));
        const std::string percent = tess_test::WindowText(GetDlgItem(window, 20006));
        std::lock_guard<std::mutex> lock(mutex_);
        if (fileNames_.empty() || fileNames_.back() != name) fileNames_.push_back(name);
        percentages_.emplace_back(name, percent);
      }
      Sleep(5);
    }
  }

  std::atomic<bool> done_{false};
  // Written by the observing thread, read once Stop has joined it.
  HWND window_ = nullptr;
  std::string windowClass_;
  std::string barClass_;
  mutable std::mutex mutex_;
  std::vector<std::string> fileNames_;
  std::vector<std::pair<std::string, std::string>> percentages_;  // (file name, percentage) per look
  std::thread thread_;  // last: starts once the members above exist
};

TEST_F(UpdateInstallTest, WithTheProgressWindowEachFileIsNamedAndTheCompletionBoxClosesItself) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  // The last package comes slowly (about two seconds), so its name is on
  // screen long enough to be read.
  std::string slowBytes(6000, '\0');
  for (size_t i = 0; i < slowBytes.size(); ++i) slowBytes[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  Publish("first.ui", "first.exe", "first file", "1", "-", "0");
  Publish("second.ui", "second.dll", "second file", "1", "-", "0");
  Publish("slow.ui", "slow.dat", slowBytes, "1", "-", "0");
  server_.tree().SetManifest(manifest_);
  for (const char* path : {"/PACK/tsman.ui", "/PACK/first.ui", "/PACK/second.ui"})
    server_.tree().Expect(server_.http(), path);
  server_.http().Expect("/PACK/slow.ui",
                        tess_http::Response::Ok(server_.tree().Bytes("/PACK/slow.ui")).Slow(300, 100));

  tess_test::DebugCapture capture;
  engine_test::EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  capture.Clear();  // the lines of the load are not the call's
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  tess_test::DialogQuery boxes = engine_test::OwnBoxes();
  boxes.caption = "Tessarin Suite";  // not the progress window
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Leave(), boxes);
  ProgressWindowObserver observer;
  EXPECT_EQ(1, engine.Download(server_.url().c_str(), install_.path().c_str(), 1));
  observer.Stop();
  const std::vector<std::string> lines = capture.Lines();

  // The window of template 9000 was up while the packages came, and is gone.
  ASSERT_TRUE(observer.window() != nullptr) << "no progress window was seen";
  EXPECT_EQ("#32770", observer.windowClass());
  EXPECT_EQ("msctls_progress32", observer.barClass());
  EXPECT_FALSE(IsWindow(observer.window())) << "the window is destroyed at the end of the run";
  // Each name shown is a planned target (or the text before the first one), in
  // plan order, and the slow file's name was on screen.
  const std::vector<std::string> shown = observer.fileNames();
  const std::vector<std::string> order = {"Finding Update files.", "first.exe", "second.dll", "slow.dat"};
  auto next = order.begin();
  for (const std::string& name : shown) {
    next = std::find(next, order.end(), name);
    EXPECT_NE(order.end(), next) << "\"" << name << "\" shown out of plan order: " << tess_test::JoinLines(shown);
    if (next == order.end()) break;
  }
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "slow.dat")) << tess_test::JoinLines(shown);
  // Two of three files were done while the last one came: the overall
  // percentage shows it.
  for (const std::string& percent : observer.percentagesWhile("slow.dat")) {
    const int value = std::atoi(percent.c_str());
    EXPECT_TRUE(value >= 1 && value <= 100) << "percentage \"" << percent << "\" while slow.dat came";
  }

  EXPECT_EQ(Crc32Text("first file"), InstalledCrc(Install("first.exe")));
  EXPECT_EQ(Crc32Text("second file"), InstalledCrc(Install("second.dll")));
  EXPECT_EQ(Crc32Text(slowBytes), InstalledCrc(Install("slow.dat")));
  EXPECT_EQ((std::vector<std::string>{"first.exe", "second.dll", "slow.dat"}), tess_test::FolderNames(install_.path()));
  EXPECT_EQ("TRUE", update_test::UpdateValue());
  server_.http().VerifyRequests();
  const std::string sys = engine_test::SystemDir();
  EXPECT_EQ((std::vector<std::string>{install_.path(), "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine,
                                      "theApp.m_sType is empty",
                                      sys + "\\nqbundle.dll", "theApp.m_sType is empty", sys + "\\nqbundle.dll",
                                      Install("first.exe"), Install("second.dll"), Install("slow.dat")}),
            lines)
      << tess_test::JoinLines(lines);

  // Then the completion box, which closed itself.
  ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
  const auto seen = watcher.Seen();
  ASSERT_EQ(1u, seen.size()) << tess_test::DescribeSeen(seen);
  EXPECT_EQ("File downloading is complete.", seen[0].text);
  EXPECT_EQ((std::vector<std::string>{"OK"}), seen[0].buttons);
  EXPECT_EQ("", seen[0].answered) << "nobody pressed it";
  EXPECT_GE(seen[0].OpenMs(), 800u) << "the box closes itself after 1000 ms";
}

// A load of the engine leaves nothing behind for the next one: after a load
// in which the user cancelled with the progress window (the cancel flag set,
// the session stopped) and a package was planned but never fetched, the next
// load's update with the window runs as a first one would: every planned file
// fetched once and placed, nothing else asked for, no warning.
TEST_F(UpdateInstallTest, ANewLoadUpdatesAsIfNoEarlierLoadHadRun) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  Publish("a.ui", "a.exe", "alpha", "1", "-", "0");
  Publish("b.ui", "b.dll", "beta", "1", "-", "0");
  server_.tree().SetManifest(manifest_);
  server_.tree().ExpectAll(server_.http());
  // Whether the cancelled transfer's request reaches the server is the
  // download service's affair.
  server_.http().Allow("/PACK/stale.ui", tess_http::Response::Ok(std::string(2000, 's')));
  tess_test::DialogQuery warnings = engine_test::OwnBoxes();
  warnings.caption = "Tessarin Suite";  // not the progress window

  {
    engine_test::SeamEngine earlier;
    ASSERT_TRUE(earlier.loaded());
    auto plan = earlier.Bind<decltype(&TessSeamPlanFile)>("TessSeamPlanFile");
    auto fetch = earlier.Bind<decltype(&TessSeamFetchUrl)>("TessSeamFetchUrl");
    ASSERT_TRUE(plan && fetch);
    plan("stale.ui", "stale.exe", 2000);
    earlier.CreateProgressDialog(1);
    tess_test::DialogQuery progress;
    progress.caption = "[ZOKRA] update service";
    progress.process_id = GetCurrentProcessId();
    const HWND window = tess_test::FindDialog(progress);
    ASSERT_TRUE(window != nullptr) << "no progress window";
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), warnings);
    ASSERT_TRUE(tess_test::CloseBySystemMenu(window));
    EXPECT_EQ(0, fetch((server_.url() + "/PACK/stale.ui").c_str(), install_.Join("stale.ui").c_str(), 1));
    ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
    // What the next load must not inherit.
    ASSERT_EQ("1", earlier.SessionValue("m_bUserStopped"));
    ASSERT_EQ("0", earlier.SessionValue("m_bContinue"));
    ASSERT_EQ("2000", earlier.SessionValue("m_nTotalSize"));
    DeleteFileA(install_.Join("stale.ui").c_str());
  }
  const size_t staleRequests = server_.http().RequestCount("/PACK/stale.ui");

  engine_test::SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Leave(), warnings);
  tess_test::DebugCapture capture;
  EXPECT_EQ(1, engine.Download(server_.url().c_str(), install_.path().c_str(), 1));
  const std::vector<std::string> lines = capture.Lines();

  EXPECT_EQ(Crc32Text("alpha"), InstalledCrc(Install("a.exe")));
  EXPECT_EQ(Crc32Text("beta"), InstalledCrc(Install("b.dll")));
  EXPECT_EQ((std::vector<std::string>{"a.exe", "b.dll"}), tess_test::FolderNames(install_.path()));
  EXPECT_EQ("TRUE", update_test::UpdateValue());
  EXPECT_EQ(staleRequests, server_.http().RequestCount("/PACK/stale.ui")) << "the earlier plan was fetched";
  server_.http().VerifyRequests();
  const std::string sys = engine_test::SystemDir();
  EXPECT_EQ((std::vector<std::string>{install_.path(), "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine,
                                      "theApp.m_sType is empty",
                                      sys + "\\nqbundle.dll", "theApp.m_sType is empty", sys + "\\nqbundle.dll",
                                      Install("a.exe"), Install("b.dll")}),
            lines)
      << tess_test::JoinLines(lines);
  // Only the completion box, which closes itself.
  ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
  const auto seen = watcher.Seen();
  ASSERT_EQ(1u, seen.size()) << tess_test::DescribeSeen(seen);
  EXPECT_EQ("File downloading is complete.", seen[0].text);
}

StepResult EngineFilesCurrent(StepContext&) {
  return StepResult::Success();
}

// The installed updater is the same file whatever case or alias a line
// names it by: never replaced, and its line taken by UpdateType alone.
TEST_F(UpdateInstallTest, TheUpdaterIsKeptWhateverItsNameIsSpelt) {
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("Tsrenew.exe"), "running updater"));
  // The file's short name as its file system gives it. "Tsrenew.exe" is a
  // valid 8.3 name in any case, so neither NTFS nor Wine gives it another one:
  // there this row repeats the long name; where a file system has an alias
  // ("TSRENE~1.EXE"), the row checks the alias.
  char shortPath[MAX_PATH] = {};
  const DWORD shortLength = GetShortPathNameA(Install("Tsrenew.exe").c_str(), shortPath, MAX_PATH);
  const std::string shortName =
      shortLength ? std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1) : std::string();
  const std::vector<std::string> names = {"TSRENEW.EXE", "tsrenew.exe", shortName};
  for (const std::string& name : names) {
    SCOPED_TRACE("target name " + name);
    for (const char* updateType : {"1", ""}) {
      SCOPED_TRACE(std::string("UpdateType [") + updateType + "]");
      server_.http().Clear();
      info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"UpdateType", updateType}});
      tess_test::ManifestBuilder manifest;
      manifest.Add("renew.ui", name, "new updater", "1", "-", "0");
      server_.tree().AddPackage("/PACK/renew.ui", name, "new updater");
      server_.tree().SetManifest(manifest);
      server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
      if (*updateType) server_.tree().Expect(server_.http(), "/PACK/renew.ui");

      const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
      EXPECT_EQ(1, run.result) << Lines(run);
      server_.http().VerifyRequests();
      const bool kept = std::find(run.lines.begin(), run.lines.end(), "[QTESS] not CopyFile Tsrenew.exe") != run.lines.end();
      EXPECT_EQ(*updateType != '\0', kept) << Lines(run);
      EXPECT_EQ(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), "[QTESS] CopyFile Tsrenew.exe"))
          << Lines(run);
      EXPECT_EQ("running updater", tess_test::ReadFileBytes(Install("Tsrenew.exe")));
      EXPECT_EQ((std::vector<std::string>{"Tsrenew.exe"}), tess_test::FolderNames(install_.path()));
    }
  }
}

TEST_F(UpdateInstallTest, ProcessFetchesTheEngineDescriptorAndTheProductConfigurationFirst) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"Process", "TRUE"}});
  // The descriptor names the product configuration's package.
  server_.tree().AddPackage("/engine/engine.ui", "engine.cfg", "[PRODUCT]\r\nTessarin Suite=custom.ui\r\n");
  server_.tree().AddPackage("/engine/CONFIG/custom.ui", "tsprod.cfg", "[PRODUCT]\r\n");
  Publish("a.ui", "a.exe", "alpha", "1", "-", "3");
  server_.tree().SetManifest(manifest_);
  server_.tree().ExpectAll(server_.http());

  engine_test::SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  SessionSteps steps = engine.DefaultSteps();
  steps.UpdateEngineFiles = EngineFilesCurrent;  // the engine update is another step's
  engine.SetSteps(&steps);
  EXPECT_EQ(1, engine.Download(server_.url().c_str(), install_.path().c_str(), 0));
  EXPECT_EQ("1", engine.SessionValue("m_bInstalled"));
  EXPECT_EQ("", engine.SessionValue("lastFailure"));
  server_.http().VerifyRequests();
  const std::vector<tess_http::Request> requests = server_.http().Requests();
  ASSERT_EQ(4u, requests.size());
  EXPECT_EQ("/engine/engine.ui", requests[0].path);
  EXPECT_EQ("/engine/CONFIG/custom.ui", requests[1].path);
  EXPECT_EQ("/PACK/tsman.ui", requests[2].path);
  EXPECT_EQ(Crc32Text("alpha"), InstalledCrc(Install("a.exe")));
}

}  // namespace

TEST_F(UpdateInstallTest, AFirstInstallMakesTheMissingInstallFolderAndTheFoldersAboveIt) {
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  Publish("first.ui", "first.exe", "first program", "1", "-", "0");
  server_.tree().SetManifest(manifest_);
  server_.tree().ExpectAll(server_.http());
  const std::string folder = Install("ZOKRA\\Tessarin Suite VT");

  const DownloadRun run = update_test::RunDownload(server_.url(), folder);
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_EQ("TRUE", run.update);
  EXPECT_EQ(Crc32Text("first program"), InstalledCrc(folder + "\\first.exe"));
  EXPECT_EQ((std::vector<std::string>{"first.exe"}), tess_test::FolderNames(folder));
}
