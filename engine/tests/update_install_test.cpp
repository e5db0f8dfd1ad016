// NqHTTPDownload against a real HTTP server serving a server tree: the
// manifest is fetched and selected, what differs is fetched once and placed
// (every destination type, the five fixed names, a skin archive, the updater,
// a "USB" entry), current files are never fetched, and a second run finds
// nothing to do. Asserts the installed tree by CRC-32, the debug lines, the
// "Update" value and the requests the server saw.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug_line_reader.h"
#include "fixtures.h"
#include "update_test_support.h"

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
      {"skin.ui", "Skin.zip", "PK skin archive", "1", "-", "0"},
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
      {Install("Skin.zip"), Crc32Text("PK skin archive")},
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
  EXPECT_EQ("Tsexpand.dll|" + Install("Skin.zip") + "|" + install_.path() + "\r\n",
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
  EXPECT_EQ((std::vector<std::string>{install_.path(), "[QTESS] confirm(TRUE)", "theApp.m_sType is not empty",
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

StepResult EngineFilesCurrent(CDownEngineApp&, const std::string&, const std::string&, int) {
  return StepResult::Success();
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
