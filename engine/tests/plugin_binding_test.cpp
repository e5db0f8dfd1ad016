// Where the package library and the unzip plug-in are loaded from, seen
// through whole updates: "Type" empty takes the system folder's copies only;
// "Type" set tries the install folder first; Tsexpand.dll is taken before
// Nqexpand.dll; a library without the packer's seven names counts as one that
// does not load; both are unloaded again after use. A library asked for by
// its plain name comes from the system folder only: copies planted beside the
// calling program, in its current folder and on PATH are never loaded.
#include <gtest/gtest.h>

#include <memory>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "process_helper.h"
#include "suite_registry.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;
using update_test::DownloadRun;
using update_test::ScopedFile;
using update_test::UnzipProbe;

class PluginBindingTest : public ::testing::Test {
 protected:
  std::string System(const std::string& name) const { return engine_test::SystemDir() + "\\" + name; }
  // A server with one skin archive to install.
  void PublishSkin(update_test::UpdateServer& server) {
    tess_test::ManifestBuilder manifest;
    const std::string skin = update_test::SkinArchive("tsskin");
    manifest.Add("skin.ui", "tsskin.zip", skin, "1", "-", "0");
    server.tree().AddPackage("/PACK/skin.ui", "tsskin.zip", skin);
    server.tree().SetManifest(manifest);
    server.tree().ExpectAll(server.http());
  }

  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
};

TEST_F(PluginBindingTest, PackageLibraryLocation) {
  const std::string probe = std::string("unzip_probe\\unzip_probe.dll");
  const struct {
    const char* row;
    const char* type;
    const char* installCopy;  // what "<install>\nqbundle.dll" is: null none, "real", "foreign"
    bool wantLoaded;
  } cases[] = {
      // The system folder alone: a foreign copy in the install folder is never looked at.
      {"type empty, foreign copy in the install folder", "", "foreign", true},
      // The install folder first: its foreign copy lacks the seven names.
      {"type set, foreign copy in the install folder", "USB1", "foreign", false},
      {"type set, real copy in the install folder", "USB1", "real", true},
      // No copy there: the plain name through the system's search order.
      {"type set, no copy in the install folder", "USB1", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("binding");
    info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"Type", c.type}});
    if (c.installCopy) {
      const std::string source = std::string(c.installCopy) == "real" ? "nqbundle.dll" : probe;
      ASSERT_TRUE(CopyFileA(source.c_str(), install.Join("nqbundle.dll").c_str(), FALSE));
    }
    if (c.wantLoaded) {
      PublishSkin(server);
    }
    const DownloadRun run = update_test::RunDownload(server.url(), install.path());
    server.http().VerifyRequests();
    EXPECT_FALSE(run.packerLoadedAfter);
    const std::string typeLine = *c.type ? "theApp.m_sType is not empty" : "theApp.m_sType is empty";
    const std::string pathLine = *c.type ? install.Join("nqbundle.dll") : System("nqbundle.dll");
    ASSERT_LE(5u, run.lines.size()) << tess_test::JoinLines(run.lines);
    EXPECT_EQ(engine_test::kNoTrustedRootLine, run.lines[2]);
    EXPECT_EQ(typeLine, run.lines[3]);
    EXPECT_EQ(pathLine, run.lines[4]);
    if (c.wantLoaded) {
      EXPECT_EQ(1, run.result) << tess_test::JoinLines(run.lines);
      EXPECT_EQ("TRUE", run.update);
    } else {
      EXPECT_EQ(0, run.result);
      EXPECT_EQ((std::vector<std::string>{install.path(), "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine,
                                          typeLine, pathLine,
                                          "nqbundle.dll loading error."}),
                run.lines);
      ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
      EXPECT_EQ(update_test::kText106, run.boxes[0].text);
      EXPECT_EQ("(none)", run.update);
    }
  }
}

TEST_F(PluginBindingTest, UnzipPluginChoice) {
  const struct {
    const char* row;
    const char* type;
    bool systemTs, systemNq, installTs, installNq;
    const char* wantPathLine;  // relative to the folder below
    bool wantInstallFolder;    // the path line names the install folder
    const char* wantProbe;     // the plug-in that unpacked, null: none did
  } cases[] = {
      {"both in the system folder", "", true, true, false, false, "Tsexpand.dll", false, "Tsexpand.dll"},
      {"only Nqexpand in the system folder", "", false, true, false, false, "Nqexpand.dll", false, "Nqexpand.dll"},
      {"none: the skin stays packed", "", false, false, true, true, "Nqexpand.dll", false, nullptr},
      {"type set: the install folder first", "USB1", true, true, true, true, "Tsexpand.dll", true, "Tsexpand.dll"},
      {"type set, none there: plain name", "USB1", false, true, false, false, "Nqexpand.dll", true, "Nqexpand.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("unzip");
    info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"Type", c.type}});
    ScopedFile systemTs(System("Tsexpand.dll"), nullptr);
    ScopedFile systemNq(System("Nqexpand.dll"), nullptr);
    std::vector<std::unique_ptr<UnzipProbe>> probes;
    if (c.systemTs) probes.emplace_back(new UnzipProbe(System("Tsexpand.dll")));
    if (c.systemNq) probes.emplace_back(new UnzipProbe(System("Nqexpand.dll")));
    if (c.installTs) probes.emplace_back(new UnzipProbe(install.Join("Tsexpand.dll")));
    if (c.installNq) probes.emplace_back(new UnzipProbe(install.Join("Nqexpand.dll")));
    PublishSkin(server);

    const DownloadRun run = update_test::RunDownload(server.url(), install.path());
    EXPECT_EQ(1, run.result) << tess_test::JoinLines(run.lines);
    EXPECT_EQ("TRUE", run.update) << "a skin that stays packed does not fail the update";
    EXPECT_FALSE(run.unzipLoadedAfter);
    server.http().VerifyRequests();
    const std::string folder = c.wantInstallFolder ? install.path() : engine_test::SystemDir();
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(folder + "\\" + c.wantPathLine, run.lines.back()) << tess_test::JoinLines(run.lines);
    // The copy that unpacked: the install folder's when it has one, else the
    // system folder's.
    const bool probeInInstall =
        c.wantInstallFolder && c.wantProbe && (std::string(c.wantProbe) == "Tsexpand.dll" ? c.installTs : c.installNq);
    const std::string probeFolder = probeInInstall ? install.path() : engine_test::SystemDir();
    EXPECT_TRUE(tess_test::FileExists(install.Join("tsskin.zip")));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(install.Join("tsskin").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    const std::string log = tess_test::ReadFileBytes(install.Join("unzip-probe.log"));
    if (c.wantProbe) {
      EXPECT_EQ(probeFolder + "\\" + c.wantProbe + "|" + install.Join("tsskin.zip") + "|" + install.path() + "\r\n", log);
    } else {
      EXPECT_EQ("", log);
    }
  }
}

// "Type" set and the install folder without either library: the engine, run
// by a program in a folder of the user's, with its current folder and a PATH
// folder of the user's too, each holding a foreign "nqbundle.dll" (without
// the packer's names) and a stand-in "Nqexpand.dll", takes both from the
// system folder.
TEST_F(PluginBindingTest, PlainNamesComeFromTheSystemFolderOnly) {
  update_test::UpdateServer server;
  tess_test::TempDir install("planted");
  tess_test::TempDir caller("planted-caller");
  tess_test::TempDir current("planted-current");
  tess_test::TempDir onPath("planted-path");
  const std::string bin = tess_test::ExecutableDir();
  const std::string driver = caller.Join("engine_driver.exe");
  ASSERT_TRUE(CopyFileA((bin + "\\engine_driver.exe").c_str(), driver.c_str(), FALSE));
  for (const tess_test::TempDir* folder : {&caller, &current, &onPath}) {
    for (const char* name : {"nqbundle.dll", "Nqexpand.dll"})
      ASSERT_TRUE(CopyFileA((bin + "\\unzip_probe\\unzip_probe.dll").c_str(), folder->Join(name).c_str(), FALSE));
  }
  ScopedFile systemTs(System("Tsexpand.dll"), nullptr);
  UnzipProbe systemNq(System("Nqexpand.dll"));
  info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"Type", "USB1"}});
  RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "Update");
  PublishSkin(server);

  char path[32767] = {};
  GetEnvironmentVariableA("PATH", path, sizeof path);
  tess_test::ProcessOptions options;
  options.working_dir = current.path();
  options.env = {"PATH=" + onPath.path() + ";" + path};
  tess_test::DebugCapture capture;
  const tess_test::RunResult r = tess_test::RunProcess(
      driver, {"--dir", bin, "NqHTTPDownload", server.url(), install.path(), "0"}, options, 60000);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_FALSE(r.timed_out);
  server.http().VerifyRequests();
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(1u, r.exit_code) << tess_test::JoinLines(lines);
  EXPECT_EQ("TRUE", update_test::UpdateValue());
  EXPECT_FALSE(capture.Contains("nqbundle.dll loading error.")) << tess_test::JoinLines(lines);
  EXPECT_TRUE(capture.Contains(install.Join("nqbundle.dll"))) << tess_test::JoinLines(lines);
  EXPECT_TRUE(capture.Contains(install.Join("Nqexpand.dll"))) << tess_test::JoinLines(lines);
  EXPECT_EQ(System("Nqexpand.dll") + "|" + install.Join("tsskin.zip") + "|" + install.path() + "\r\n",
            tess_test::ReadFileBytes(install.Join("unzip-probe.log")));
}

}  // namespace
