// The manifest part of NqIsExistUpdate against a real HTTP server: 1 when a
// selected file differs from the installed one (the updater's line is taken
// by its category here), 0 when all are current or the manifest cannot be
// read; the work folder is removed afterwards, nothing is installed, no
// "Update" is written, no box is shown.
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;

TEST(AvailabilityCheckTest, AnswersWhetherASelectedFileDiffers) {
  engine_test::UninstallEntryCleanup uninstall;
  InfoRecord info;
  const struct {
    const char* row;
    const char* installedA;   // content of a.exe in the install folder, null none
    const char* updateType;
    bool manifestIsPackage;
    int want;
    const char* wantLine;     // a debug line the check writes, null none
  } cases[] = {
      {"all current", "alpha", "", true, 0, nullptr},
      {"a file differs", "old alpha", "", true, 1, nullptr},
      {"a file is missing", nullptr, "", true, 1, nullptr},
      // The updater's line follows its category "5" (Patch off) here, not UpdateType.
      {"updater line not selected by its category", "alpha", "1", true, 0, nullptr},
      {"manifest is no package", nullptr, "", false, 0, "Error(tsman.ui) : NqIsPackUI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("check");
    info.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"URL", server.url().c_str()},
                {"DownMsg", "TRUE"}, {"UpdateType", c.updateType}});
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "alpha", "1", "-", "0").Add("renew.ui", "Tsrenew.exe", "updater", "1", "-", "5");
    if (c.manifestIsPackage) {
      server.tree().SetManifest(manifest);
    } else {
      server.tree().AddFile("/PACK/tsman.ui", manifest.Text());
    }
    server.tree().Expect(server.http(), "/PACK/tsman.ui");
    if (c.installedA) {
      ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("a.exe"), c.installedA));
    }

    tess_test::DebugCapture capture;
    engine_test::EngineLibrary engine;
    ASSERT_TRUE(engine.loaded());
    capture.Clear();
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(c.want, engine.IsExistUpdate("ignored", install.path().c_str()));
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(nullptr, GetModuleHandleA("nqbundle.dll"));
    server.http().VerifyRequests();
    EXPECT_EQ("(none)", update_test::UpdateValue());
    EXPECT_EQ(c.installedA ? c.installedA : "", tess_test::ReadFileBytes(install.Join("a.exe")));
    const std::vector<std::string> lines = capture.Lines();
    if (c.wantLine) {
      EXPECT_EQ(c.wantLine, lines.back()) << tess_test::JoinLines(lines);
    } else {
      // The manifest was read: the work folder is gone again.
      EXPECT_FALSE(tess_test::FileExists(install.Join("update\\tsman.cfg")));
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(install.Join("update").c_str()));
    }
  }
}

}  // namespace
