// The engine update of NqHTTPDownload and NqHTTPCopyDown against a real HTTP
// server (Info "Process" TRUE): the engine descriptor and the product
// configuration are fetched, every engine file whose CRC-32 differs or that
// is missing is fetched once and replaced, current ones are never fetched,
// "EngineVer" is recorded first. A fault stops the update with its message,
// leaving the files replaced so far and the rest byte for byte; a file in use
// and every file in copy-down mode are staged as "$<name>" with a pending
// move. Without "Process" none of this runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "debug_line_reader.h"
#include "fixtures.h"
#include "scoped_handle.h"
#include "server_faults.h"
#include "update_test_support.h"

using namespace tess::engine;

namespace {

using engine_test::InfoRecord;
using update_test::DownloadRun;
using update_test::EngineTree;

// Joins the run's debug lines for the failure messages.
std::string Lines(const DownloadRun& run) { return tess_test::JoinLines(run.lines); }

// Whole-line match; a line that only contains `line` does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Key `key` of section `section` of the pending-move list, "(none)" when missing.
std::string PendingValue(const std::string& list, const char* section, const char* key) {
  // The pending-move list is read as an INI file. A missing section or key gives "(none)", and a
  // value longer than 599 characters would come back cut.
  char value[600] = {};
  GetPrivateProfileStringA(section, key, "(none)", value, sizeof(value), list.c_str());
  return value;
}

// Members are built in declaration order and torn down in reverse. The stall and retry policies
// are in force before the server, the Info record and the install folder exist, and they outlast
// all three.
class EngineUpdateTest : public ::testing::Test {
 protected:
  std::string Install(const std::string& name) const { return install_.Join(name); }

  // Process TRUE and the server's URLs.
  void UseEngineFiles(bool process = true) {
    // Kept in a local because the values hold raw pointers that must stay valid until Reset writes
    // them. Reset replaces the whole record, so calling this again without `process` drops an
    // earlier "Process".
    const std::string engineUrl = server_.engineUrl();
    engine_test::InfoValues values = {{"UrlEngine", engineUrl.c_str()}, {"DownMsg", "TRUE"}};
    if (process) values.push_back({"Process", "TRUE"});
    info_.Reset(values);
  }
  // A manifest with one product file, installed and current in `installDir`
  // (the fixture's install folder when empty).
  void PublishCurrentManifest(const std::string& installDir = "") {
    // The installed a.exe gets exactly the manifest's content, so the product update has nothing
    // to fetch and no /PACK/a.ui request is expected.
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "alpha", "1", "-", "0");
    server_.tree().SetManifest(manifest);
    const std::string installed = installDir.empty() ? Install("a.exe") : installDir + "\\a.exe";
    ASSERT_TRUE(tess_test::WriteFileBytes(installed, "alpha"));
  }

  // A 2-second stall limit and no retries, so each server fault fails its transfer at once.
  engine_test::FaultTransferPolicies transfers_{2};
  update_test::UpdateServer server_;
  engine_test::UninstallEntryCleanup uninstall_;
  update_test::ScopedEngineVersion version_{nullptr};
  InfoRecord info_;
  tess_test::TempDir install_{"engine-update"};
};

TEST_F(EngineUpdateTest, ReplacesWhatDiffersRecordsTheVersionAndFetchesNothingCurrent) {
  // Each row varies whether the engine configuration carries a version and a product configuration
  // name. Without [PRODUCT], the engine uses the name given in the row; without a version, "N/A"
  // is recorded.
  const struct {
    const char* row;
    const char* version;      // engine.cfg [UPDATE] Version, null none
    const char* productName;  // engine.cfg [PRODUCT], null none
    const char* wantVersion;
  } cases[] = {
      {"version and product configuration named", "2.0.17", "custom.ui", "2.0.17\\0"},
      {"no [UPDATE] Version", nullptr, "custom.ui", "N/A\\0"},
      {"no [PRODUCT]: tsprod.ui", "3.1", nullptr, "3.1\\0"},
      {"neither section", nullptr, nullptr, "N/A\\0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The expected requests are cleared between rows because VerifyRequests checks each row's own
    // list. Each row also gets its own install folder.
    server_.http().Clear();
    tess_test::TempDir install("engine-replace");
    UseEngineFiles();
    PublishCurrentManifest(install.path());

    EngineTree engine;
    if (c.version) engine.Version(c.version);
    if (c.productName) engine.ProductName(c.productName);
    // Three cases in one descriptor: old.dll differs from the installed copy, gone.exe is missing
    // and published under "files/v2", and same.dll already matches.
    engine.Add("old.ui", "old.dll", "new old.dll")
        .Add("gone.ui", "gone.exe", std::string(3000, 'g'), "files/v2")
        .Add("same.ui", "same.dll", "current");
    engine.Publish(server_.tree());
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("old.dll"), "old"));
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("same.dll"), "current"));
    // Packages 0 and 1 are expected but package 2 is not, so a request for the current same.dll
    // would fail VerifyRequests.
    for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui"),
                                    engine.PackagePath(0), engine.PackagePath(1)})
      server_.tree().Expect(server_.http(), path);

    const DownloadRun run = update_test::RunDownload(server_.url(), install.path());
    EXPECT_EQ(1, run.result) << Lines(run);
    EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
    EXPECT_EQ("TRUE", run.update);
    EXPECT_FALSE(run.packerLoadedAfter);
    server_.http().VerifyRequests();
    EXPECT_EQ(c.wantVersion, update_test::EngineVersionValue());
    EXPECT_EQ("new old.dll", tess_test::ReadFileBytes(install.Join("old.dll")));
    EXPECT_EQ(std::string(3000, 'g'), tess_test::ReadFileBytes(install.Join("gone.exe")));
    EXPECT_EQ("current", tess_test::ReadFileBytes(install.Join("same.dll")));
    // Nothing staged, no temporary file, and the work folder removed.
    EXPECT_EQ((std::vector<std::string>{"a.exe", "gone.exe", "old.dll", "same.dll"}),
              tess_test::FolderNames(install.path()));
    EXPECT_TRUE(HasLine(run.lines, "[QTESS] m_bProcess OK")) << Lines(run);
  }
}

TEST_F(EngineUpdateTest, EngineFilesThatDifferCountInThePlannedTotal) {
  UseEngineFiles();
  tess_test::ManifestBuilder manifest;
  manifest.Add("a.ui", "a.exe", std::string(100, 'a'), "1", "-", "0");
  server_.tree().AddPackage("/PACK/a.ui", "a.exe", std::string(100, 'a'));
  server_.tree().SetManifest(manifest);
  EngineTree engine;
  engine.Add("x.ui", "x.dll", std::string(1000, 'x')).Add("y.ui", "y.dll", std::string(20, 'y'));
  engine.AddLine("z.ui=z.dll,00000000,0,ENGINE,0,50000");  // missing on disk and on the server
  engine.Publish(server_.tree());
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("y.dll"), std::string(20, 'y')));

  engine_test::SeamEngine seam;
  ASSERT_TRUE(seam.loaded());
  // The pre-check alone: the engine update would fail on z.dll's package.
  SessionSteps steps = seam.DefaultSteps();
  // Replacing the engine-update step with a failure stops the call right after the pre-check has
  // planned the files, which is why Download returns 0 below.
  steps.UpdateEngineFiles = [](StepContext&) {
    return StepResult::Failure(LanguageMessage{nullptr, nullptr}, "stopped after the pre-check");
  };
  // The table is copied by the engine, so the local `steps` may go out of scope. The SeamEngine
  // destructor restores the real steps.
  seam.SetSteps(&steps);
  // Only the descriptor, the product configuration and the manifest are expected: the pre-check
  // fetches no package.
  for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui")})
    server_.tree().Expect(server_.http(), path);
  EXPECT_EQ(0, seam.Download(server_.url().c_str(), install_.path().c_str(), 0));
  server_.http().VerifyRequests();
  // x.dll (missing) and z.dll (missing) count; y.dll is current; a.exe is planned.
  EXPECT_EQ("51100", seam.SessionValue("m_nTotalSize"));
  EXPECT_EQ("a.exe", seam.SessionValue("m_aTargetName"));
}

// Without "Process", only the manifest is requested. The newer e.dll on the server is ignored, no
// version is recorded, and "Update" is written as "FALSE".
TEST_F(EngineUpdateTest, WithoutProcessNothingOfTheEngineRuns) {
  UseEngineFiles(false);
  PublishCurrentManifest();
  EngineTree engine;
  engine.Version("9.9").Add("e.ui", "e.dll", "new engine");
  engine.Publish(server_.tree());
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e.dll"), "old engine"));
  server_.tree().Expect(server_.http(), "/PACK/tsman.ui");  // nothing under /engine

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_EQ("FALSE", run.update);
  server_.http().VerifyRequests();
  EXPECT_EQ("(none)", update_test::EngineVersionValue());
  EXPECT_EQ("old engine", tess_test::ReadFileBytes(Install("e.dll")));
  EXPECT_FALSE(HasLine(run.lines, "[QTESS] m_bProcess OK")) << Lines(run);
}

TEST_F(EngineUpdateTest, HostileEngineLinesAreSkippedAndNothingLeavesTheInstallFolder) {
  UseEngineFiles();
  PublishCurrentManifest();
  // Each line breaks one rule of the engine line format; `why` holds the matching log reason at
  // the same index.
  const char* const hostile[] = {
      "p1.ui=..\\evil.dll,00000000,0,ENGINE,0,1",
      "p2.ui=C:evil.dll,00000000,0,ENGINE,0,1",
      "..=evil.dll,00000000,0,ENGINE,0,1",
      "p3.ui=evil.dll,00000000,0,../..,0,1",
      "p4.ui=evil.dll,00000000,0,/ENGINE,0,1",
      "p5.ui=evil.dll,00000000,0,a\\b,0,1",
      "p6.ui=evil.dll,00000000,0,ENGINE",
      // Names a URL would not keep as they are: the request would name another file.
      "%2e%2e%2f%2e%2e%2fx=evil.dll,00000000,0,ENGINE,0,1",
      "p7#.ui=evil.dll,00000000,0,ENGINE,0,1",
      "p8 x.ui=evil.dll,00000000,0,ENGINE,0,1",
      "p9.ui=evil.dll,00000000,0,ENGINE/%2e%2e,0,1",
      "p10.ui=evil.dll,00000000,0,ENGINE/a;b,0,1",
  };
  const char* const why[] = {
      "target name is not a plain file name",   "target name is not a plain file name",
      "package name is not a plain file name",  "server folder is not \"/\"-separated plain names",
      "server folder is not \"/\"-separated plain names", "server folder is not \"/\"-separated plain names",
      "fewer than six fields",
      "package name holds a character that a URL path does not keep",
      "package name holds a character that a URL path does not keep",
      "package name holds a character that a URL path does not keep",
      "server folder holds a character that a URL path does not keep",
      "server folder holds a character that a URL path does not keep",
  };
  // Both arrays hold const char* pointers, so equal byte sizes mean equal counts.
  static_assert(sizeof(hostile) == sizeof(why), "one reason per line");
  EngineTree engine;
  for (const char* line : hostile) engine.AddLine(line);
  engine.Add("e.ui", "e.dll", "new engine");
  engine.Publish(server_.tree());
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e.dll"), "old engine"));
  // Only the good line's package is asked for.
  for (const std::string& path :
       {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui"), engine.PackagePath(0)})
    server_.tree().Expect(server_.http(), path);
  // The parent folder is listed before and after the run, which shows that no line wrote a file
  // beside the install folder (for example "..\\evil.dll").
  const std::string parent = install_.path().substr(0, install_.path().find_last_of('\\'));
  const std::vector<std::string> parentBefore = tess_test::FolderNames(parent);

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  server_.http().VerifyRequests();
  // Each skipped line is logged once, in the form "skipped engine line \"<line>\": <reason>".
  for (size_t i = 0; i < sizeof(hostile) / sizeof(hostile[0]); ++i) {
    SCOPED_TRACE(hostile[i]);
    // Once: the product configuration is read by the pre-check alone.
    const std::string line = std::string("[QTESS] skipped engine line \"") + hostile[i] + "\": " + why[i];
    EXPECT_EQ(1, std::count(run.lines.begin(), run.lines.end(), line)) << Lines(run);
  }
  EXPECT_EQ("new engine", tess_test::ReadFileBytes(Install("e.dll")));
  EXPECT_EQ((std::vector<std::string>{"a.exe", "e.dll"}), tess_test::FolderNames(install_.path()));
  EXPECT_EQ(parentBefore, tess_test::FolderNames(parent));
}

TEST_F(EngineUpdateTest, AProductConfigurationNameThatIsNotAUrlSafeFileNameIsNeverFetched) {
  // Names with a path part, an escape sequence, '#', a space or ';'. Each one makes the whole
  // download fail with message 106 after the descriptor alone, recording neither "Update" nor a
  // version.
  const char* const names[] = {"..\\tsprod.ui", "%2e%2e%2fx.ui", "a#b.ui", "a b.ui", "a;b.ui"};
  for (const char* name : names) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    server_.http().Clear();
    tess_test::TempDir install("engine-product-name");
    UseEngineFiles();
    PublishCurrentManifest(install.path());
    EngineTree engine;
    engine.Version("6").ProductName(name).Add("e.ui", "e.dll", "new engine");
    engine.Publish(server_.tree());
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("e.dll"), "old engine"));
    // The descriptor alone: no request for the configuration, the manifest or a package.
    server_.tree().Expect(server_.http(), EngineTree::DescriptorPath());

    const DownloadRun run = update_test::RunDownload(server_.url(), install.path());
    EXPECT_EQ(0, run.result) << Lines(run);
    ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
    EXPECT_EQ(update_test::kText106, run.boxes[0].text);
    server_.http().VerifyRequests();
    EXPECT_EQ("(none)", run.update);
    EXPECT_EQ("(none)", update_test::EngineVersionValue());
    EXPECT_EQ("old engine", tess_test::ReadFileBytes(install.Join("e.dll")));
  }
}

TEST_F(EngineUpdateTest, EachFaultStopsTheUpdateWithItsMessageAndKeepsTheInstalledFiles) {
  // Every server fault is tried on three points: the descriptor, the product configuration and the
  // third engine package. Each combination builds its own server, version value and install
  // folder, so one fault cannot carry over into the next.
  enum class Faulty { kDescriptor, kProduct, kThirdPackage };
  const struct {
    const char* name;
    Faulty faulty;
  } targets[] = {{"engine.ui", Faulty::kDescriptor},
                 {"product configuration", Faulty::kProduct},
                 {"third engine package", Faulty::kThirdPackage}};
  for (const auto& target : targets) {
    for (const update_test::ServerFault& fault : update_test::ServerFaults()) {
      SCOPED_TRACE(std::string(target.name) + ", " + fault.row);
      update_test::UpdateServer server;
      update_test::ScopedEngineVersion version(nullptr);
      tess_test::TempDir install("engine-fault");
      info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"Process", "TRUE"}});
      tess_test::ManifestBuilder manifest;
      manifest.Add("a.ui", "a.exe", "new a", "1", "-", "0");
      server.tree().AddPackage("/PACK/a.ui", "a.exe", "new a");
      server.tree().SetManifest(manifest);
      EngineTree engine;
      engine.Version("4.0")
          .Add("e1.ui", "e1.dll", "new e1")
          .Add("e2.ui", "e2.dll", "new e2")
          .Add("e3.ui", "e3.dll", std::string(4000, '3'))
          .Add("e4.ui", "e4.dll", "new e4");
      engine.Publish(server.tree());
      const std::vector<std::pair<std::string, std::string>> before = {
          {"a.exe", "old a"}, {"e1.dll", "old e1"}, {"e2.dll", "old e2"}, {"e3.dll", "old e3"}, {"e4.dll", "old e4"}};
      for (const auto& file : before) ASSERT_TRUE(tess_test::WriteFileBytes(install.Join(file.first), file.second));

      // Chooses which request receives the fault; the remaining requests get the real bytes.
      const std::string faultyPath = target.faulty == Faulty::kDescriptor ? EngineTree::DescriptorPath()
                                     : target.faulty == Faulty::kProduct  ? engine.ProductPath()
                                                                          : engine.PackagePath(2);
      // The descriptor is always fetched. The product configuration is fetched unless the
      // descriptor fails. The manifest and the first two packages are reached only when the third
      // package is the faulty one; the fourth package is never requested in any case.
      std::vector<std::string> good = {EngineTree::DescriptorPath()};
      if (target.faulty != Faulty::kDescriptor) good.push_back(engine.ProductPath());
      if (target.faulty == Faulty::kThirdPackage) {
        good.push_back("/PACK/tsman.ui");
        good.push_back(engine.PackagePath(0));
        good.push_back(engine.PackagePath(1));
      }
      for (const std::string& path : good)
        if (path != faultyPath) server.tree().Expect(server.http(), path);
      // The faulty answer is built from the real bytes and is expected `fault.times` times.
      server.http().Expect(faultyPath, fault.answer(server.tree().Bytes(faultyPath)), fault.times);

      const DownloadRun run = update_test::RunDownload(server.url(), install.path());
      EXPECT_EQ(0, run.result) << Lines(run);
      ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
      EXPECT_EQ(fault.wantText, run.boxes[0].text);
      EXPECT_EQ("Tessarin Suite", run.boxes[0].caption);
      EXPECT_FALSE(run.packerLoadedAfter);
      server.http().VerifyRequests();
      // A failed pre-check or engine update records no "Update".
      EXPECT_EQ("(none)", run.update);

      // Only a fault on the third package lets the engine update start. Then "4.0" is already
      // recorded, e1 and e2 are replaced, and e3 and e4 keep their old bytes. a.exe stays old in
      // every case because the product update never runs.
      const bool engineUpdateRan = target.faulty == Faulty::kThirdPackage;
      EXPECT_EQ(engineUpdateRan ? "4.0\\0" : "(none)", update_test::EngineVersionValue());
      EXPECT_EQ("old a", tess_test::ReadFileBytes(install.Join("a.exe")));
      EXPECT_EQ(engineUpdateRan ? "new e1" : "old e1", tess_test::ReadFileBytes(install.Join("e1.dll")));
      EXPECT_EQ(engineUpdateRan ? "new e2" : "old e2", tess_test::ReadFileBytes(install.Join("e2.dll")));
      EXPECT_EQ("old e3", tess_test::ReadFileBytes(install.Join("e3.dll")));
      EXPECT_EQ("old e4", tess_test::ReadFileBytes(install.Join("e4.dll")));
      // Nothing else in the install folder (no temporary or staged file, no
      // entry under a hostile name); the work folder stays after a failure.
      EXPECT_EQ((std::vector<std::string>{"a.exe", "e1.dll", "e2.dll", "e3.dll", "e4.dll", "update"}),
                tess_test::FolderNames(install.path()));
    }
  }
}

// A folder named e2.dll can be neither replaced nor staged. So e1 is replaced, the update stops at
// e2 with message 108, and e3's package is never requested.
TEST_F(EngineUpdateTest, AFileThatCannotBeReplacedOrStagedStopsWithTheCopyMessage) {
  UseEngineFiles();
  PublishCurrentManifest();
  EngineTree engine;
  engine.Version("5").Add("e1.ui", "e1.dll", "new e1").Add("e2.ui", "e2.dll", "new e2").Add("e3.ui", "e3.dll", "new e3");
  engine.Publish(server_.tree());
  for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui"),
                                  engine.PackagePath(0), engine.PackagePath(1)})
    server_.tree().Expect(server_.http(), path);
  // A folder where e2.dll belongs can be neither replaced nor staged.
  ASSERT_TRUE(CreateDirectoryA(Install("e2.dll").c_str(), nullptr));
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e2.dll\\inside"), "kept"));
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e3.dll"), "old e3"));

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  EXPECT_EQ(0, run.result) << Lines(run);
  ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_EQ(update_test::kText108, run.boxes[0].text);
  EXPECT_EQ("(none)", run.update);
  server_.http().VerifyRequests();
  EXPECT_EQ("new e1", tess_test::ReadFileBytes(Install("e1.dll")));
  EXPECT_EQ("kept", tess_test::ReadFileBytes(Install("e2.dll\\inside")));
  EXPECT_EQ("old e3", tess_test::ReadFileBytes(Install("e3.dll")));
  EXPECT_EQ((std::vector<std::string>{"a.exe", "e1.dll", "e2.dll", "e3.dll", "update"}),
            tess_test::FolderNames(install_.path()));
}

TEST_F(EngineUpdateTest, AFileInUseIsStagedWithAPendingMove) {
  // Neither share mode allows deletion, so the installed busy.dll cannot be replaced in either
  // row.
  const struct {
    const char* row;
    DWORD share;  // how the test holds the installed file open
  } cases[] = {
      {"open without sharing", 0},
      {"open for reading and writing, not for deletion", FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    server_.http().Clear();
    tess_test::TempDir install("engine-locked");
    UseEngineFiles();
    PublishCurrentManifest(install.path());
    EngineTree engine;
    engine.Version("6").Add("busy.ui", "busy.dll", "new busy").Add("free.ui", "free.dll", "new free");
    engine.Publish(server_.tree());
    for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(),
                                    std::string("/PACK/tsman.ui"), engine.PackagePath(0), engine.PackagePath(1)})
      server_.tree().Expect(server_.http(), path);
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("busy.dll"), "old busy"));
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("free.dll"), "old free"));

    DownloadRun run;
    {
      tess::ScopedFile held(CreateFileA(install.Join("busy.dll").c_str(), GENERIC_READ, c.share, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(held.valid());
      run = update_test::RunDownload(server_.url(), install.path());
    }
    EXPECT_EQ(1, run.result) << Lines(run);
    EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
    EXPECT_EQ("TRUE", run.update);
    server_.http().VerifyRequests();
    EXPECT_EQ("old busy", tess_test::ReadFileBytes(install.Join("busy.dll")));
    EXPECT_EQ("new busy", tess_test::ReadFileBytes(install.Join("$busy.dll")));
    EXPECT_EQ("new free", tess_test::ReadFileBytes(install.Join("free.dll")));
    const std::string list = install.Join("tspend.cfg");
    // The staged copy is entered as section 1: FROM is the "$" file and TO is the installed name.
    // The absence of section 2 shows that free.dll, replaced directly, got no entry.
    EXPECT_EQ(install.Join("$busy.dll"), PendingValue(list, "1", "FROM"));
    EXPECT_EQ(install.Join("busy.dll"), PendingValue(list, "1", "TO"));
    EXPECT_EQ("(none)", PendingValue(list, "2", "FROM"));
    EXPECT_TRUE(HasLine(run.lines, "[QTESS] engine file in use, staged: " + install.Join("$busy.dll"))) << Lines(run);
    EXPECT_EQ((std::vector<std::string>{"$busy.dll", "a.exe", "busy.dll", "free.dll", "tspend.cfg"}),
              tess_test::FolderNames(install.path()));
  }
}

// In copy-down mode, even a file that is not in use is staged. Sections are numbered from 1 in
// descriptor order among the staged files: e1.dll gets 1 and e2.exe gets 2. same.dll matches, so
// it is neither fetched (no PackagePath(1) request) nor entered.
TEST_F(EngineUpdateTest, CopyDownStagesEveryEngineFileWithAPendingMove) {
  UseEngineFiles();
  PublishCurrentManifest();
  EngineTree engine;
  engine.Version("7")
      .Add("e1.ui", "e1.dll", "new e1")
      .Add("same.ui", "same.dll", "current")
      .Add("e2.ui", "e2.exe", "new e2");
  engine.Publish(server_.tree());
  for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui"),
                                  engine.PackagePath(0), engine.PackagePath(2)})
    server_.tree().Expect(server_.http(), path);
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("e1.dll"), "old e1"));
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("same.dll"), "current"));
  // An older run's higher section stays; section 1 is overwritten.
  const std::string list = Install("tspend.cfg");
  // The pre-existing list has a section 1, which must be overwritten, and a section 9, which must
  // survive.
  ASSERT_TRUE(tess_test::WriteFileBytes(list, "[1]\r\nFROM=old-from\r\nTO=old-to\r\n[9]\r\nFROM=x\r\nTO=y\r\n"));

  // The call's result belongs to the deferred installation of the product
  // files; what the engine update leaves is checked here.
  const DownloadRun run = update_test::RunCopyDown(server_.url(), install_.path());
  EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_EQ("TRUE", run.update);
  server_.http().VerifyRequests();
  EXPECT_EQ("7\\0", update_test::EngineVersionValue());
  EXPECT_EQ("old e1", tess_test::ReadFileBytes(Install("e1.dll")));
  EXPECT_EQ("new e1", tess_test::ReadFileBytes(Install("$e1.dll")));
  EXPECT_EQ("new e2", tess_test::ReadFileBytes(Install("$e2.exe")));
  EXPECT_EQ(Install("$e1.dll"), PendingValue(list, "1", "FROM"));
  EXPECT_EQ(Install("e1.dll"), PendingValue(list, "1", "TO"));
  EXPECT_EQ(Install("$e2.exe"), PendingValue(list, "2", "FROM"));
  EXPECT_EQ(Install("e2.exe"), PendingValue(list, "2", "TO"));
  EXPECT_EQ("x", PendingValue(list, "9", "FROM"));
  EXPECT_EQ((std::vector<std::string>{"$e1.dll", "$e2.exe", "a.exe", "e1.dll", "same.dll", "tspend.cfg"}),
            tess_test::FolderNames(install_.path()));
}

TEST_F(EngineUpdateTest, WithTheWindowEachEngineFileIsNamedWhileItIsFetched) {
  // No completion box: DownMsg is not "TRUE".
  info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "FALSE"}, {"Process", "TRUE"}});
  PublishCurrentManifest();
  // Bytes that do not compress, served slowly enough to be seen.
  std::mt19937 random(5);
  std::string bytes(8000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  EngineTree engine;
  engine.Add("slow.ui", "slow engine.dll", bytes);
  engine.Publish(server_.tree());
  for (const std::string& path : {EngineTree::DescriptorPath(), engine.ProductPath(), std::string("/PACK/tsman.ui")})
    server_.tree().Expect(server_.http(), path);
  server_.http().Expect(engine.PackagePath(0), tess_http::Response::Ok(server_.tree().Bytes(engine.PackagePath(0)))
                                                   .Slow(400, 100));

  std::atomic<bool> done{false};
  std::string seenName;
  // Looks for the progress dialog of this process and reads control 9003, ignoring an empty text
  // and the "Finding Update files." placeholder. It stops once a name is seen, once `done` is set,
  // or after 1000 tries with 10 ms pauses. `seenName` is read by this thread only after join().
  std::thread prober([&] {
    tess_test::DialogQuery query;
    query.caption = "[ZOKRA] update service";
    query.process_id = GetCurrentProcessId();
    for (int i = 0; i < 1000 && !done && seenName.empty(); ++i) {
      const HWND window = tess_test::FindDialog(query);
      if (window) seenName = tess_test::WindowText(GetDlgItem(window, 9003));
      if (seenName.empty() || seenName == "Finding Update files.") {
        seenName.clear();
        Sleep(10);
      }
    }
  });
  int result = -1;
  {
    // The library is scoped so that it is freed before the prober is told to stop.
    engine_test::EngineLibrary library;
    if (library.loaded()) result = library.Download(server_.url().c_str(), install_.path().c_str(), 1);
  }
  done = true;
  prober.join();
  EXPECT_EQ(1, result);
  EXPECT_EQ("slow engine.dll", seenName);
  server_.http().VerifyRequests();
  // Compared with == so a failure does not print the 8000 bytes.
  EXPECT_TRUE(bytes == tess_test::ReadFileBytes(Install("slow engine.dll")));
}

}  // namespace
