// Faults of the update server, for the manifest and for a package: HTTP
// errors, a truncated body, a reset before the response, a stall, a file that
// is no package, a damaged package, a package whose entry has another or a
// hostile name. Each fails the call with its message (silently when DownMsg
// is not "TRUE"), records "Update" as the Parts say, and leaves the installed
// files as they were, byte for byte; the files after the faulty one are never
// fetched.
#include <gtest/gtest.h>

#include "debug_line_reader.h"
#include "fixtures.h"
#include "server_faults.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;
using update_test::DownloadRun;

enum class Target { kManifest, kPackage };

class UpdateFaultTest : public ::testing::Test {
 protected:
  engine_test::FaultTransferPolicies transfers_{2};
  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
};

TEST_F(UpdateFaultTest, EachFaultFailsWithItsMessageAndKeepsTheInstalledFiles) {
  for (const Target target : {Target::kManifest, Target::kPackage}) {
    for (const update_test::ServerFault& fault : update_test::ServerFaults()) {
      for (const bool messages : {true, false}) {
        SCOPED_TRACE(std::string(target == Target::kManifest ? "manifest, " : "package, ") + fault.row +
                     (messages ? ", DownMsg TRUE" : ", DownMsg FALSE"));
        update_test::UpdateServer server;
        tess_test::TempDir install("update-fault");
        info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", messages ? "true" : "FALSE"}});

        // a.exe is replaced first, then b.dll's package is the faulty one, and
        // c.dll must never be fetched.
        tess_test::ManifestBuilder manifest;
        manifest.Add("a.ui", "a.exe", "new a", "1", "-", "0")
            .Add("b.ui", "b.dll", std::string(4000, 'b'), "1", "-", "0")
            .Add("c.ui", "c.dll", "new c", "1", "-", "0");
        server.tree().AddPackage("/PACK/a.ui", "a.exe", "new a");
        server.tree().AddPackage("/PACK/b.ui", "b.dll", std::string(4000, 'b'));
        server.tree().AddPackage("/PACK/c.ui", "c.dll", "new c");
        server.tree().SetManifest(manifest);
        const char* faultyPath = target == Target::kManifest ? "/PACK/tsman.ui" : "/PACK/b.ui";
        if (target == Target::kPackage) {
          server.tree().Expect(server.http(), "/PACK/tsman.ui");
          server.tree().Expect(server.http(), "/PACK/a.ui");
        }
        server.http().Expect(faultyPath, fault.answer(server.tree().Bytes(faultyPath)), fault.times);

        const std::vector<std::pair<std::string, std::string>> before = {
            {"a.exe", "old a"}, {"b.dll", "old b"}, {"c.dll", "old c"}};
        for (const auto& file : before) ASSERT_TRUE(tess_test::WriteFileBytes(install.Join(file.first), file.second));

        const DownloadRun run = update_test::RunDownload(server.url(), install.path());
        EXPECT_EQ(0, run.result) << tess_test::JoinLines(run.lines);
        if (messages) {
          ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
          EXPECT_EQ(fault.wantText, run.boxes[0].text);
          EXPECT_EQ("Tessarin Suite", run.boxes[0].caption);
        } else {
          EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
        }
        EXPECT_FALSE(run.packerLoadedAfter);
        server.http().VerifyRequests();

        // A failed pre-check records nothing; a failed installation records
        // what it placed before the fault.
        EXPECT_EQ(target == Target::kManifest ? "(none)" : "TRUE", run.update);
        EXPECT_EQ(target == Target::kManifest ? "old a" : "new a", tess_test::ReadFileBytes(install.Join("a.exe")));
        EXPECT_EQ("old b", tess_test::ReadFileBytes(install.Join("b.dll")));
        EXPECT_EQ("old c", tess_test::ReadFileBytes(install.Join("c.dll")));
        // Nothing else was written into the install folder (no temporary file,
        // no entry under a hostile name); after a failed pre-check the work
        // folder stays, as it holds what was fetched.
        std::vector<std::string> want = {"a.exe", "b.dll", "c.dll"};
        if (target == Target::kManifest) want.push_back("update");
        EXPECT_EQ(want, tess_test::FolderNames(install.path()));
        EXPECT_FALSE(tess_test::FileExists(install.Join("update\\tsman.cfg")));
      }
    }
  }
}

TEST_F(UpdateFaultTest, AFilePlacementThatFailsStopsWithTheCopyMessage) {
  update_test::UpdateServer server;
  tess_test::TempDir install("update-place");
  info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  tess_test::ManifestBuilder manifest;
  manifest.Add("a.ui", "a.exe", "new a", "1", "-", "0")
      .Add("b.ui", "b.dll", "new b", "1", "-", "0")
      .Add("c.ui", "c.dll", "new c", "1", "-", "0");
  server.tree().AddPackage("/PACK/a.ui", "a.exe", "new a");
  server.tree().AddPackage("/PACK/b.ui", "b.dll", "new b");
  server.tree().SetManifest(manifest);
  for (const char* path : {"/PACK/tsman.ui", "/PACK/a.ui", "/PACK/b.ui"}) server.tree().Expect(server.http(), path);
  // A folder where b.dll belongs cannot be replaced by a file.
  ASSERT_TRUE(CreateDirectoryA(install.Join("b.dll").c_str(), nullptr));
  ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("b.dll\\inside"), "kept"));
  ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("c.dll"), "old c"));

  const DownloadRun run = update_test::RunDownload(server.url(), install.path());
  EXPECT_EQ(0, run.result) << tess_test::JoinLines(run.lines);
  ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
  EXPECT_EQ(update_test::kText108, run.boxes[0].text);
  EXPECT_EQ("TRUE", run.update);
  server.http().VerifyRequests();
  EXPECT_EQ("new a", tess_test::ReadFileBytes(install.Join("a.exe")));
  EXPECT_EQ("kept", tess_test::ReadFileBytes(install.Join("b.dll\\inside")));
  EXPECT_EQ("old c", tess_test::ReadFileBytes(install.Join("c.dll")));
  EXPECT_EQ((std::vector<std::string>{"a.exe", "b.dll", "c.dll"}), tess_test::FolderNames(install.path()));
}

}  // namespace
