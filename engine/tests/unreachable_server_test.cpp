// The session when no server answers: copy-down goes on past its failed
// pre-check to the main step, which finds no manifest, and ends without a box
// (copy-down shows none) and without a placed file; the availability query
// answers 0. Runs the real steps through the tests' build.
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "registry_text.h"
#include "suite_registry.h"
#include "ui_helper.h"

using namespace tess::engine;

namespace {

using engine_test::InfoRecord;
using engine_test::SeamEngine;

// Servers on the loopback interface where nothing listens.
constexpr char kSourceUrl[] = "http://127.0.0.1:9/srv";
constexpr char kEngineUrl[] = "http://127.0.0.1:9/engine";

std::string UpdateValue() {
  std::string bytes;
  DWORD type = 0;
  if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kInfoKey, "Update", &bytes, &type)) return "(none)";
  return bytes.c_str();  // the registry's terminating zero dropped
}

// A pre-check or download that succeeds, so that the later real steps run.
StepResult PreparedManifest(StepContext& ctx) {
  const std::string& installDir = ctx.folders.install;
  CreateDirectoryA((installDir + "\\update").c_str(), nullptr);
  tess_test::WriteFileBytes(installDir + "\\update\\tsman.cfg", "[FILE]\r\n");
  return StepResult::Success();
}
StepResult DownloadedNothing(StepContext&) { return StepResult::Success(); }

class UnreachableServerTest : public ::testing::Test {
 protected:
  engine_test::TrustedServerPolicy policy_{{kSourceUrl}, {kEngineUrl}};
  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
  tess_test::TempDir install_{"unreachable"};
};

TEST_F(UnreachableServerTest, CopyDownEndsAtTheMainStepWithoutAManifest) {
  enum class Call { kDownload, kCopyDown };
  const struct {
    const char* row;
    Call call;
    bool process;         // Info "Process" TRUE: the engine update runs
    bool prepared;        // the pre-check is replaced by one that succeeds
    bool downloaded;      // copy-down's downloads are replaced by ones that succeed
    const char* wantBox;  // null: none
    const char* wantUpdate;
    const char* wantFailure;
  } cases[] = {
      // Copy-down goes on to the main step, which finds no manifest.
      {"copy-down pre-check", Call::kCopyDown, false, false, false, nullptr, "FALSE",
       "no tsman.cfg in the work directory at the main step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine_test::InfoValues info = {{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}};
    if (c.process) info.push_back({"Process", "TRUE"});
    info_.Reset(info);
    SeamEngine engine;
    ASSERT_TRUE(engine.loaded());
    SessionSteps steps = engine.DefaultSteps();
    if (c.prepared) steps.PrepareUpdate = PreparedManifest;
    if (c.downloaded) steps.DownloadPlanFiles = DownloadedNothing;
    engine.SetSteps(&steps);
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    const int result = c.call == Call::kDownload ? engine.Download(kSourceUrl, install_.path().c_str(), 1)
                                                 : engine.CopyDown(kSourceUrl, install_.path().c_str(), 1);
    EXPECT_EQ(0, result);
    const auto boxes = watcher.Seen();
    ASSERT_EQ(c.wantBox ? 1u : 0u, boxes.size()) << tess_test::DescribeSeen(boxes);
    if (c.wantBox) {
      EXPECT_EQ(c.wantBox, boxes[0].text);
    }
    EXPECT_EQ(c.wantUpdate, UpdateValue());
    EXPECT_EQ(c.wantFailure, engine.SessionValue("lastFailure"));
    EXPECT_EQ("0", engine.SessionValue("m_bContinue"));
    EXPECT_EQ("0", engine.SessionValue("m_bInstalled"));
    EXPECT_EQ("none", engine.SessionValue("m_pProgressDlg"));
  }
}

TEST_F(UnreachableServerTest, AvailabilityQueryAnswersNothing) {
  info_.Reset({{"UrlEngine", kEngineUrl}, {"URL", kSourceUrl}});
  engine_test::EngineLibrary engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(0, engine.IsExistUpdate(nullptr, install_.path().c_str()));
  EXPECT_EQ("(none)", UpdateValue());
}

}  // namespace
