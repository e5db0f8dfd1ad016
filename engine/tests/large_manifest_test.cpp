// A suite of 10,000 files, whose manifest section is far longer than the
// 32,767 characters it was once read into: the engine reads it whole, so the
// last line, the only file that differs, is seen by NqIsExistUpdate, fetched
// by NqHTTPDownload and staged by NqHTTPCopyDown, and nothing else is fetched
// or touched. A [FILE] or [ENGINE] section longer than the engine reads
// (64 MiB) is refused with the initiation warning before anything is fetched
// or planned from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "update_test_support.h"

namespace {

using tess_test::Crc32Text;

constexpr int kFiles = 10000;
// What the manifest's last file holds on the server, and in the installed copy
// that differs from it.
constexpr char kNewBytes[] = "last file, new";
constexpr char kOldBytes[] = "last file, old";

std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%05d.dat", i);
  return name;
}
std::string PackageName(int i) { return FileName(i).substr(0, 6) + ".ui"; }

// The folder the large_suite fixture filled natively with every file but the
// last (TESS_LARGE_SUITE_DIR, a Unix path, reached through Wine's drive Z:).
std::string SuiteFolder() {
  const char* unixPath = std::getenv("TESS_LARGE_SUITE_DIR");
  std::string path = unixPath ? std::string("Z:") + unixPath : "";
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class LargeManifestTest : public ::testing::Test {
 protected:
  // The manifest describes the installed files as they are: every file is
  // current but the last, and the suite is made once for all tests.
  static void SetUpTestSuite() {
    manifest_ = new tess_test::ManifestBuilder;
    for (int i = 0; i < kFiles - 1; ++i) {
      ASSERT_TRUE(tess_test::FileExists(Installed(i))) << Installed(i) << " (made by the large_suite fixture)";
      manifest_->AddFile(PackageName(i), FileName(i), Installed(i), "1", "-", "0");
    }
    manifest_->Add(PackageName(kFiles - 1), FileName(kFiles - 1), kNewBytes, "1", "-", "0");
    firstBytes_ = new std::string(tess_test::ReadFileBytes(Installed(0)));
  }
  static void TearDownTestSuite() {
    delete manifest_;
    delete firstBytes_;
  }

  // Each test starts with the last file out of date and nothing staged.
  void SetUp() override {
    ASSERT_TRUE(tess_test::WriteFileBytes(Installed(kFiles - 1), kOldBytes));
    DeleteFileA(Install("$" + FileName(kFiles - 1)).c_str());
    DeleteFileA(Install("tspend.cfg").c_str());
    tess_test::RemoveTree(Install("update"));
    info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}});
    server_.tree().SetManifest(*manifest_);
    server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  }

  static std::string Installed(int i) { return Install(FileName(i)); }
  static std::string Install(const std::string& name) { return SuiteFolder() + "\\" + name; }
  // The last file's package, served once.
  void ServeLastPackage() {
    const std::string path = "/PACK/" + PackageName(kFiles - 1);
    server_.tree().AddPackage(path, FileName(kFiles - 1), kNewBytes);
    server_.tree().Expect(server_.http(), path);
  }
  // Every name in the install folder that is not a file of the suite.
  static std::vector<std::string> OtherNames() {
    std::vector<std::string> others;
    for (const std::string& name : tess_test::FolderNames(SuiteFolder()))
      if (name.size() != FileName(0).size() || name[0] != 'f') others.push_back(name);
    return others;
  }
  static std::string Lines(const std::vector<std::string>& lines) { return tess_test::JoinLines(lines); }

  static tess_test::ManifestBuilder* manifest_;
  static std::string* firstBytes_;
  update_test::UpdateServer server_;
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
};

tess_test::ManifestBuilder* LargeManifestTest::manifest_ = nullptr;
std::string* LargeManifestTest::firstBytes_ = nullptr;

TEST_F(LargeManifestTest, TheAvailabilityQueryReadsTheLastLine) {
  // The engine part is asked first: one current engine file.
  update_test::EngineTree engineTree;
  engineTree.Add("e.ui", "e.dll", "engine");
  engineTree.Publish(server_.tree());
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e.dll"), "engine"));
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"URL", server_.url().c_str()}});
  const struct {
    const char* row;
    const char* lastFile;
    int want;
  } cases[] = {
      {"the last file differs", kOldBytes, 1},
      {"every file is current", kNewBytes, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    server_.http().Clear();
    for (const std::string& path :
         {update_test::EngineTree::DescriptorPath(), engineTree.ProductPath(), std::string("/PACK/tsman.ui")})
      server_.tree().Expect(server_.http(), path);
    ASSERT_TRUE(tess_test::WriteFileBytes(Installed(kFiles - 1), c.lastFile));
    engine_test::EngineLibrary engine;
    ASSERT_TRUE(engine.loaded());
    EXPECT_EQ(c.want, engine.IsExistUpdate("ignored", SuiteFolder().c_str()));
    server_.http().VerifyRequests();
    EXPECT_EQ(c.lastFile, tess_test::ReadFileBytes(Installed(kFiles - 1)));
  }
  DeleteFileA(Install("e.dll").c_str());
}

TEST_F(LargeManifestTest, AnUpdateFetchesAndInstallsOnlyTheLastFile) {
  ServeLastPackage();
  const update_test::DownloadRun run = update_test::RunDownload(server_.url(), SuiteFolder());
  EXPECT_EQ(1, run.result) << Lines(run.lines);
  EXPECT_EQ("TRUE", run.update);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  server_.http().VerifyRequests();
  EXPECT_EQ(kNewBytes, tess_test::ReadFileBytes(Installed(kFiles - 1)));
  EXPECT_EQ(*firstBytes_, tess_test::ReadFileBytes(Installed(0)));
  EXPECT_NE(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), Installed(kFiles - 1)))
      << Lines(run.lines);
  EXPECT_TRUE(OtherNames().empty()) << Lines(OtherNames());
}

TEST_F(LargeManifestTest, CopyDownStagesOnlyTheLastFile) {
  ServeLastPackage();
  const update_test::DownloadRun run = update_test::RunCopyDown(server_.url(), SuiteFolder());
  EXPECT_EQ(1, run.result) << Lines(run.lines);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  server_.http().VerifyRequests();
  const std::string staged = Install("$" + FileName(kFiles - 1));
  EXPECT_EQ(kNewBytes, tess_test::ReadFileBytes(staged));
  EXPECT_EQ(kOldBytes, tess_test::ReadFileBytes(Installed(kFiles - 1)));
  const std::vector<std::string> wantMoves = {"[1] " + staged + " -> " + Installed(kFiles - 1)};
  EXPECT_EQ(wantMoves, update_test::PendingMoves(SuiteFolder()));
  const std::vector<std::string> wantOthers = {"$" + FileName(kFiles - 1), "tspend.cfg"};
  std::vector<std::string> others = OtherNames();
  std::sort(others.begin(), others.end());
  EXPECT_EQ(wantOthers, others);
}

TEST_F(LargeManifestTest, AManifestLongerThanTheEngineReadsIsRefusedBeforeAnythingIsFetched) {
  // The suite's lines, then lines of 4 KiB until the section passes 64 MiB.
  tess_test::ManifestBuilder manifest = *manifest_;
  const std::string filler(4096, 'x');
  for (int i = 0; i < 64 * 256 + 1; ++i) manifest.AddLine("pad" + std::to_string(i) + "=" + filler);
  server_.http().Clear();
  server_.tree().SetManifest(manifest);
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});

  const update_test::DownloadRun run = update_test::RunDownload(server_.url(), SuiteFolder());
  EXPECT_EQ(0, run.result) << Lines(run.lines);
  server_.http().VerifyRequests();
  ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_EQ(update_test::kText106, run.boxes[0].text);
  const std::string line = "[QTESS] section [FILE] of " + Install("update\\tsman.cfg") +
                           " is longer than 67108864 characters";
  EXPECT_NE(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), line)) << Lines(run.lines);
  EXPECT_EQ(kOldBytes, tess_test::ReadFileBytes(Installed(kFiles - 1)));
  // The work folder stays after a failed pre-check, as for any other.
  const std::vector<std::string> wantOthers = {"update"};
  EXPECT_EQ(wantOthers, OtherNames());
}

}  // namespace
