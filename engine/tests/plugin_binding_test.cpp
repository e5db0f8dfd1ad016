// Where the package library and the unzip plug-in are loaded from, seen
// through whole updates: "Type" empty takes the system folder's copies only;
// "Type" set tries the install folder first; Tsexpand.dll is taken before
// Nqexpand.dll; a library without the packer's seven names counts as one that
// does not load; both are unloaded again after use.
#include <gtest/gtest.h>

#include <memory>

#include "debug_line_reader.h"
#include "fixtures.h"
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
    EXPECT_TRUE(tess_test::FileExists(install.Join("tsskin.zip")));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(install.Join("tsskin").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    const std::string log = tess_test::ReadFileBytes(install.Join("unzip-probe.log"));
    if (c.wantProbe) {
      EXPECT_EQ(std::string(c.wantProbe) + "|" + install.Join("tsskin.zip") + "|" + install.path() + "\r\n", log);
    } else {
      EXPECT_EQ("", log);
    }
  }
}

}  // namespace
