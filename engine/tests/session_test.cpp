// The update session: the order of its steps, how a failing step's result
// ends it, the "Update" record, the warning and completion boxes, the agent
// removal, the cancel, the copy-down mode and the availability query. The
// steps of the other parts are replaced through the tests' build of the
// engine, so that every outcome can be produced without an update server.
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "ui_helper.h"
#include "registry_text.h"
#include "suite_registry.h"

using namespace tess::engine;

namespace {

using engine_test::SeamEngine;

// The built-in texts of the session's warning boxes, compared byte for byte with what the watcher
// saw; they apply when no tsmsg.txt supplies its own.
constexpr char kText104[] = "You've stopped the update. Please try next time.";
constexpr char kText105[] = "This is not authenticated.You can not install [Tessarin Suite].";
constexpr char kText106[] =
    "An error is occured while the update is initiating. Please delete [Tessarin Suite], and re-install it.";
constexpr char kText107[] = "Can not download the file from the web server. Please try again later.";
constexpr char kText108[] =
    "An error is occured while the file is being copied. Please check the access level to 'Program files' "
    "folder.";

// What the replaced steps do, and what they saw. A failing step reports a
// message of its own: the pre-check "STR_107", the engine update "STR_106",
// the installation "STR_108".
struct Script {
  // Makes FakePrepare return a failure carrying the download-error message, which ends Download
  // after two recorded calls.
  bool prepareFails = false;
  bool prepareWritesManifest = true;  // leaves "tsman.cfg" in the work directory
  // Lets FakeEngineUpdate create a progress object, so a test can check that the session drops it
  // when a later step fails.
  bool engineCreatesDialog = false;
  bool engineFails = false;
  // The placed flag of the engine step's result; with Process set it alone is enough for the
  // completion box and an "Update" of TRUE.
  bool engineInstalls = false;
  // The placed flag of InstallImmediately's result, passed through even when that step fails,
  // which is how "Update" can read TRUE after a failed installation.
  bool installInstalls = false;
  // Zero makes the installation step fail with the copy-error message; any other value succeeds.
  int installResult = 1;
  // Zero fails DownloadPlanFiles; nonzero succeeds and leaves a progress object for
  // InstallDeferred to find.
  int downloadResult = 1;
  // Zero gives a failure with no warning attached; nonzero succeeds with deferredInstalls as its
  // placed flag.
  int deferredResult = 1;
  bool deferredInstalls = false;
  // Returned as they stand by the two availability fakes, so a nonzero value means "something
  // changed".
  int engineAvailable = 0;
  int manifestDiffers = 0;
  bool dialogAtDeferred = false;  // what InstallDeferred was given
  // The signed metadata's refresh fails with this warning (the real step
  // runs, unrecorded, while it is null).
  LanguageMessage metadataWarning{nullptr, nullptr};
  // Every replaced step appends its name and arguments here in call order; tests compare the whole
  // list or its length.
  std::vector<std::string> calls;
};
// Plain function pointers carry no context, so the fakes reach the fixture's script and engine
// through these globals, set in SetUp and Load and cleared in TearDown.
Script* g_script = nullptr;
const SeamEngine* g_engine = nullptr;

// Maps a bool to Success or Failure and passes placed through in both cases, so a failing step can
// still report that it placed a file.
StepResult Outcome(bool ok, const LanguageMessage& warning, const char* why, bool placed) {
  return ok ? StepResult::Success(placed) : StepResult::Failure(warning, why, placed);
}

// The real refresh step, saved in Load before it is overwritten so ScriptedRefresh can hand over
// to it.
StepResult (*g_realRefresh)(StepContext&) = nullptr;
StepResult ScriptedRefresh(StepContext& ctx) {
  if (!g_script->metadataWarning.id) return g_realRefresh(ctx);
  // Records the source server and the install directory so a test can count one refresh per entry
  // point and see which server each one used.
  g_script->calls.push_back("RefreshSignedMetadata(" + ctx.sourceServer.primary() + "," + ctx.folders.install + ")");
  return StepResult::Failure(g_script->metadataWarning, "scripted metadata failure");
}
// Only the name is recorded; the settings and the directory it is given are not checked.
void FakeUninstall(const SessionSettings&, const std::string&) { g_script->calls.push_back("WriteUninstallEntry"); }
// Records both servers, the install directory and the show flag, so the expected call list also
// proves what the session passed in.
StepResult FakePrepare(StepContext& ctx) {
  const std::string& installDir = ctx.folders.install;
  g_script->calls.push_back("PrepareUpdate(" + ctx.engineServer.primary() + "," + ctx.sourceServer.primary() + "," +
                            installDir + "," +
                            std::to_string(ctx.showProgress) + ")");
  if (g_script->prepareWritesManifest) {
    CreateDirectoryA((installDir + "\\update").c_str(), nullptr);
    tess_test::WriteFileBytes(installDir + "\\update\\tsman.cfg", "[FILE]\r\n");
  }
  // A pre-check never reports a placed file, so on its failure "Update" is not written at all.
  return Outcome(!g_script->prepareFails, kDownloadErrorMessage, "scripted pre-check failure", false);
}
StepResult FakeEngineUpdate(StepContext& ctx) {
  g_script->calls.push_back("UpdateEngineFiles(" + ctx.engineServer.primary() + "," + ctx.folders.install + "," +
                            std::to_string(ctx.showProgress) + ")");
  // Done before returning so the progress object exists whether or not the step then fails.
  if (g_script->engineCreatesDialog) g_engine->CreateProgressDialog(0);
  return Outcome(!g_script->engineFails, kInitiateErrorMessage, "scripted engine update failure",
                 g_script->engineInstalls);
}
StepResult FakeInstall(StepContext& ctx) {
  g_script->calls.push_back("InstallImmediately(" + ctx.sourceServer.primary() + "," + ctx.workDir + "," + std::to_string(ctx.showProgress) +
                            ")");
  // Any nonzero installResult counts as success; the placed flag comes from installInstalls either
  // way.
  return Outcome(g_script->installResult != 0, kCopyErrorMessage, "scripted installation failure",
                 g_script->installInstalls);
}
StepResult FakeDownloadPlan(StepContext& ctx) {
  g_script->calls.push_back("DownloadPlanFiles(" + ctx.sourceServer.primary() + "," + ctx.workDir + "," + std::to_string(ctx.showProgress) +
                            ")");
  // An object without a window: the real step would show one, and the boxes
  // watched here are the session's own.
  if (g_script->downloadResult) g_engine->CreateProgressDialog(0);
  return Outcome(g_script->downloadResult != 0, kDownloadErrorMessage, "scripted download failure", false);
}
// Notes whether a progress object with a window exists when the deferred installation starts,
// which in copy-down comes from FakeDownloadPlan.
StepResult FakeDeferred(StepContext& ctx) {
  g_script->calls.push_back("InstallDeferred(" + std::to_string(ctx.showProgress) + ")");
  g_script->dialogAtDeferred = ctx.progress.hasWindowObject();
  if (!g_script->deferredResult) return StepResult::SilentFailure("scripted deferred failure", false);
  return StepResult::Success(g_script->deferredInstalls);
}
int (*g_realRemoveWorkDirectory)(const std::string&) = nullptr;
// Wraps the real removal, so the work directory really disappears (tests check it with
// GetFileAttributesA) and the call is still recorded.
int RecordingRemoveWorkDirectory(const std::string& workDir) {
  g_script->calls.push_back("RemoveWorkDirectory(" + workDir + ")");
  return g_realRemoveWorkDirectory(workDir);
}
// Records the session's m_sLocalDir rather than anything from ctx, so the expected call shows
// which install directory the query stored.
int FakeEngineAvailable(StepContext&) {
  g_script->calls.push_back("IsEngineUpdateAvailable(" + g_engine->SessionValue("m_sLocalDir") + ")");
  return g_script->engineAvailable;
}
int FakeManifestCheck(StepContext&) {
  g_script->calls.push_back("FetchManifestForCheck(" + g_engine->SessionValue("m_sLocalDir") + ")");
  return g_script->manifestDiffers;
}

// Puts each call on its own indented line for readable failure messages.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "  " + item + "\n";
  return out;
}

// Each test gets a fresh Script and a fresh temporary install directory; the engine is rebuilt on
// every Load.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { g_script = &script_; }
  // The engine is destroyed before the globals are cleared, so the script stays reachable for as
  // long as the engine exists.
  void TearDown() override {
    engine_.reset();
    g_engine = nullptr;
    g_script = nullptr;
  }

  // Loads the engine with the Info values given and the scripted steps.
  void Load(const engine_test::InfoValues& info) {
    // The old engine is released before the Info record is rewritten, so the new engine loads with
    // exactly the values given.
    engine_.reset();
    info_.Reset(info);
    engine_ = std::make_unique<SeamEngine>();
    ASSERT_TRUE(engine_->loaded());
    g_engine = engine_.get();
    // Starts from the engine's own steps and replaces only those listed; the real removal and
    // refresh are saved first so the wrappers can call them.
    SessionSteps steps = engine_->DefaultSteps();
    g_realRemoveWorkDirectory = steps.RemoveWorkDirectory;
    g_realRefresh = steps.RefreshSignedMetadata;
    steps.RefreshSignedMetadata = ScriptedRefresh;
    steps.WriteUninstallEntry = FakeUninstall;
    steps.PrepareUpdate = FakePrepare;
    steps.UpdateEngineFiles = FakeEngineUpdate;
    steps.InstallImmediately = FakeInstall;
    steps.DownloadPlanFiles = FakeDownloadPlan;
    steps.InstallDeferred = FakeDeferred;
    steps.RemoveWorkDirectory = RecordingRemoveWorkDirectory;
    steps.IsEngineUpdateAvailable = FakeEngineAvailable;
    steps.FetchManifestForCheck = FakeManifestCheck;
    engine_->SetSteps(&steps);
  }

  // The "Update" value as raw bytes; "(none)" when it is missing. The engine
  // writes it without a terminating zero; the registry adds one (as NT does),
  // so it reads back with it.
  static std::string UpdateValue() {
    std::string bytes;
    DWORD type = 0;
    // A value of any type other than REG_SZ reads back as "(type N)", so a wrong type fails the
    // comparisons instead of matching by its bytes.
    if (!tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kInfoKey, "Update", &bytes, &type)) return "(none)";
    if (type != REG_SZ) return "(type " + std::to_string(type) + ")";
    return bytes;
  }

  // The agent file sits in the install directory; PutAgent creates it so tests can see whether a
  // failure removes it.
  std::string Agent() const { return install_.Join("Tswarden.exe"); }
  void PutAgent() const { ASSERT_TRUE(tess_test::WriteFileBytes(Agent(), "agent")); }
  std::string Url() const { return "http://update.zokra.com/vt"; }

  engine_test::InfoRecord info_;
  Script script_;
  std::unique_ptr<SeamEngine> engine_;
  tess_test::TempDir install_{"session"};
};

constexpr char kEngineUrl[] = "http://engine.zokra.com";

TEST_F(SessionTest, SuccessfulUpdateRunsTheStepsInOrderAndRecordsTrue) {
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "true"}, {"UpdateType", "1"}});
  script_.installInstalls = true;
  PutAgent();
  const std::string dir = install_.path();
  tess_test::DebugCapture capture;
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Leave(), engine_test::OwnBoxes());
  EXPECT_EQ(1, engine_->Download(Url().c_str(), dir.c_str(), 1));
  const std::vector<std::string> want_calls = {
      "WriteUninstallEntry",
      "PrepareUpdate(" + std::string(kEngineUrl) + "," + Url() + "," + dir + ",1)",
      "InstallImmediately(" + Url() + "," + dir + "\\update,1)",
      "RemoveWorkDirectory(" + dir + "\\update)",
  };
  EXPECT_EQ(want_calls, script_.calls) << Join(script_.calls);
  // The install directory, then confirm(TRUE) for an accepted source, then the fixed line from the
  // engine test support, in that order.
  EXPECT_EQ((std::vector<std::string>{dir, "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine}), capture.Lines())
      << tess_test::JoinLines(capture.Lines());
  // TRUE because the installation step reported a placed file; five bytes, the last being the zero
  // the registry adds.
  EXPECT_EQ(std::string("TRUE\0", 5), UpdateValue());
  EXPECT_TRUE(tess_test::FileExists(Agent())) << "the agent stays after a successful update";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "\\update").c_str()))
      << "the work directory is removed";
  EXPECT_EQ(dir, engine_->SessionValue("m_sLocalDir"));
  EXPECT_EQ(dir + "\\update", engine_->SessionValue("m_sWorkDir"));
  // The completion box, with the built-in texts (no tsmsg.txt), closed by itself.
  ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Tessarin Suite", boxes[0].caption);
  EXPECT_EQ("File downloading is complete.", boxes[0].text);
  EXPECT_EQ((std::vector<std::string>{"OK"}), boxes[0].buttons);
  EXPECT_EQ("", boxes[0].answered) << "nobody pressed it";
  // The bounds leave slack around the 1000 ms self-close: 800 below it for timer jitter, 20000
  // above it for a slow machine.
  EXPECT_GE(boxes[0].OpenMs(), 800u) << "the box closes itself after 1000 ms";
  EXPECT_LE(boxes[0].OpenMs(), 20000u);
}

// tsmsg.txt in the install directory overrides the box text with STR_133 and the caption with
// TITLE from its STATUS section; pressing OK closes the box at once.
TEST_F(SessionTest, CompletionBoxTakesItsTextsFromTsmsg) {
  ASSERT_TRUE(tess_test::WriteFileBytes(install_.Join("tsmsg.txt"),
                                        "[STATUS]\r\nSTR_133=Fertig.\r\nTITLE=Tessarin Suite DE\r\n"));
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}});
  script_.installInstalls = true;
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(1, engine_->Download(Url().c_str(), install_.path().c_str(), 1));
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Tessarin Suite DE", boxes[0].caption);
  EXPECT_EQ("Fertig.", boxes[0].text);
}

// The box needs all of DownMsg TRUE, a show flag of exactly 1 and at least one placed file; for
// example show flag 2 with a placed file gives no box but still "Update" TRUE, while nothing
// placed gives FALSE and no box.
TEST_F(SessionTest, CompletionBoxOnlyWhenEverythingAllowsIt) {
  const struct {
    const char* row;
    const char* downMsg;
    int showProgress;
    bool installs;
    bool engineInstalls;
    bool wantBox;
    const char* wantUpdate;
  } cases[] = {
      {"all conditions", "TRUE", 1, true, false, true, "TRUE"},
      {"engine file placed", "TRUE", 1, false, true, true, "TRUE"},
      {"nothing installed", "TRUE", 1, false, false, false, "FALSE"},
      {"show flag 0", "TRUE", 0, true, false, false, "TRUE"},
      {"show flag 2", "TRUE", 2, true, false, false, "TRUE"},
      {"DownMsg FALSE", "FALSE", 1, true, false, false, "TRUE"},
      {"DownMsg 1", "1", 1, true, false, false, "TRUE"},
      {"DownMsg missing", nullptr, 1, true, false, false, "TRUE"},
  };
  for (const auto& c : cases) {
    engine_test::InfoValues info = {{"UrlEngine", kEngineUrl}};
    if (c.downMsg) info.push_back({"DownMsg", c.downMsg});
    // Process must be TRUE for the engine step to run at all, so its placed flag can count.
    if (c.engineInstalls) info.push_back({"Process", "TRUE"});
    Load(info);
    // Assigning a new Script keeps script_ at the same address, so g_script stays valid across
    // rows without calling SetUp again.
    script_ = Script();
    script_.installInstalls = c.installs;
    script_.engineInstalls = c.engineInstalls;
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(1, engine_->Download(Url().c_str(), install_.path().c_str(), c.showProgress)) << c.row;
    const auto boxes = watcher.Seen();
    EXPECT_EQ(c.wantBox ? 1u : 0u, boxes.size()) << c.row << "\n" << tess_test::DescribeSeen(boxes);
    EXPECT_EQ(std::string(c.wantUpdate) + std::string(1, '\0'), UpdateValue()) << c.row;
  }
}

TEST_F(SessionTest, EngineUpdateRunsBetweenPreCheckAndMainStepWhenProcessIsSet) {
  Load({{"UrlEngine", kEngineUrl}, {"Process", "TRUE"}});
  const std::string dir = install_.path();
  tess_test::DebugCapture capture;
  EXPECT_EQ(1, engine_->Download(Url().c_str(), dir.c_str(), 0));
  // The engine update runs between the pre-check and the main step and, like the pre-check,
  // receives the install directory rather than the work directory.
  const std::vector<std::string> want_calls = {
      "WriteUninstallEntry",
      "PrepareUpdate(" + std::string(kEngineUrl) + "," + Url() + "," + dir + ",0)",
      "UpdateEngineFiles(" + std::string(kEngineUrl) + "," + dir + ",0)",
      "InstallImmediately(" + Url() + "," + dir + "\\update,0)",
      "RemoveWorkDirectory(" + dir + "\\update)",
  };
  EXPECT_EQ(want_calls, script_.calls) << Join(script_.calls);
  // With Process set, one more debug line follows the fixed line.
  EXPECT_EQ((std::vector<std::string>{dir, "[QTESS] confirm(TRUE)", engine_test::kNoTrustedRootLine,
                                      "[QTESS] m_bProcess OK"}),
            capture.Lines())
      << tess_test::JoinLines(capture.Lines());
  // FALSE because neither the engine step nor the installation reported a placed file.
  EXPECT_EQ(std::string("FALSE\0", 6), UpdateValue());
}

// A failing pre-check stops after two calls with no "Update"; a failing engine update after three;
// a failing installation still runs the removal (five calls) and records its placed flag; the
// agent goes only when UpdateType is exactly "1".
TEST_F(SessionTest, FailedStepsEndTheSessionWithTheirWarningAndRemoveTheAgentForUpdateTypeOne) {
  const struct {
    const char* row;
    bool prepareFails;
    bool engineFails;
    int installResult;
    bool installInstalls;
    const char* updateType;
    const char* wantUpdate;   // "(none)": not written
    size_t wantCalls;         // steps called, uninstall entry included
    bool wantAgent;
    const char* wantWarning;  // the failing step's message
    const char* wantFailure;  // the reason the session kept
  } cases[] = {
      {"pre-check fails", true, false, 1, false, "1", "(none)", 2, false, kText107, "scripted pre-check failure"},
      {"pre-check fails, type 2", true, false, 1, false, "2", "(none)", 2, true, kText107,
       "scripted pre-check failure"},
      {"engine update fails", false, true, 1, false, "1", "(none)", 3, false, kText106,
       "scripted engine update failure"},
      {"installation fails after placing a file", false, false, 0, true, "1", "TRUE", 5, false, kText108,
       "scripted installation failure"},
      {"installation fails at once", false, false, 0, false, "1", "FALSE", 5, false, kText108,
       "scripted installation failure"},
      {"installation fails, type 01", false, false, 0, false, "01", "FALSE", 5, true, kText108,
       "scripted installation failure"},
      {"installation fails, no type", false, false, 0, false, nullptr, "FALSE", 5, true, kText108,
       "scripted installation failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine_test::InfoValues info = {{"UrlEngine", kEngineUrl}, {"Process", "TRUE"}, {"DownMsg", "TRUE"}};
    if (c.updateType) info.push_back({"UpdateType", c.updateType});
    Load(info);
    script_ = Script();
    script_.prepareFails = c.prepareFails;
    script_.engineFails = c.engineFails;
    script_.installResult = c.installResult;
    script_.installInstalls = c.installInstalls;
    // Set in every row, so each run in which the engine step runs leaves a progress object whose
    // release is then checked.
    script_.engineCreatesDialog = true;
    PutAgent();
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(0, engine_->Download(Url().c_str(), install_.path().c_str(), 1));
    EXPECT_EQ(c.wantCalls, script_.calls.size()) << Join(script_.calls);
    EXPECT_EQ(c.wantUpdate == std::string("(none)") ? std::string("(none)") : std::string(c.wantUpdate) + '\0',
              UpdateValue());
    EXPECT_EQ(c.wantAgent, tess_test::FileExists(Agent()));
    // Whichever step failed, the session ends with no progress object and the continue flag
    // cleared, and keeps the failing step's reason.
    EXPECT_EQ("none", engine_->SessionValue("m_pProgressDlg")) << "no progress window outlives the call";
    EXPECT_EQ("0", engine_->SessionValue("m_bContinue"));
    EXPECT_EQ(c.wantFailure, engine_->SessionValue("lastFailure"));
    // The session shows the failing step's warning, once.
    const auto boxes = watcher.Seen();
    ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
    EXPECT_EQ("Tessarin Suite", boxes[0].caption);
    EXPECT_EQ(c.wantWarning, boxes[0].text);
  }
}

// The source URL carries a trusted address only in its query string, so it is refused after the
// uninstall entry: confirm(FALSE), the not-authenticated box, no "Update", the agent kept and no
// manifest written.
TEST_F(SessionTest, RefusedSourceWarnsAndTouchesNothing) {
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}, {"UpdateType", "1"}});
  PutAgent();
  const std::string dir = install_.path();
  tess_test::DebugCapture capture;
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(0, engine_->Download("http://evil.example/?http://update.zokra.com", dir.c_str(), 1));
  EXPECT_EQ((std::vector<std::string>{"WriteUninstallEntry"}), script_.calls) << Join(script_.calls);
  EXPECT_EQ((std::vector<std::string>{dir, "[QTESS] confirm(FALSE)"}), capture.Lines())
      << tess_test::JoinLines(capture.Lines());
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Tessarin Suite", boxes[0].caption);
  EXPECT_EQ(kText105, boxes[0].text);
  EXPECT_EQ("(none)", UpdateValue());
  EXPECT_TRUE(tess_test::FileExists(Agent()));
  EXPECT_FALSE(tess_test::FileExists(dir + "\\update\\tsman.cfg"));
  EXPECT_EQ("0", engine_->SessionValue("m_bContinue"));
}

// Metadata that cannot be fetched or verified ends every entry point before
// its first fetch: no pre-check, no engine update, no availability check, no
// "Update" value; NqHTTPDownload shows the step's warning, copy-down and the
// query show nothing.
TEST_F(SessionTest, FailedMetadataEndsEveryEntryPointBeforeItsFirstFetch) {
  // The warning the scripted refresh fails with decides which text the single box shows.
  const struct {
    const char* row;
    LanguageMessage warning;
    const char* wantText;
  } cases[] = {
      {"verification failed", kNotAuthenticatedMessage, kText105},
      {"not fetched", kDownloadErrorMessage, kText107},
  };
  for (const auto& c : cases) {
    const std::string url = Url();
    Load({{"UrlEngine", kEngineUrl}, {"URL", url.c_str()}, {"DownMsg", "TRUE"}, {"Process", "TRUE"}});
    script_ = Script();
    script_.metadataWarning = c.warning;
    const std::string dir = install_.path();
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(0, engine_->Download(Url().c_str(), dir.c_str(), 1)) << c.row;
    EXPECT_EQ(0, engine_->CopyDown(Url().c_str(), dir.c_str(), 0)) << c.row;
    // The query's own URL argument is ignored; its refresh is recorded with the "URL" from Info,
    // as the third expected line shows.
    EXPECT_EQ(0, engine_->IsExistUpdate("http://ignored.example", dir.c_str())) << c.row;
    const std::string refresh = "RefreshSignedMetadata(" + Url() + "," + dir + ")";
    // Only Download writes the uninstall entry; each of the three entry points then refreshes once
    // and goes no further.
    EXPECT_EQ((std::vector<std::string>{"WriteUninstallEntry", refresh, refresh, refresh}), script_.calls)
        << c.row << "\n" << Join(script_.calls);
    EXPECT_EQ("(none)", UpdateValue()) << c.row;
    const auto boxes = watcher.Seen();
    // One box only, from Download: the copy-down and the query fail silently.
    ASSERT_EQ(1u, boxes.size()) << c.row << "\n" << tess_test::DescribeSeen(boxes);
    EXPECT_EQ(c.wantText, boxes[0].text) << c.row;
  }
}

// With no UrlEngine recorded, Download fails with the not-authenticated warning.
TEST_F(SessionTest, EmptyEngineUrlIsRefused) {
  Load({{"DownMsg", "TRUE"}});
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(0, engine_->Download(Url().c_str(), install_.path().c_str(), 1));
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ(kText105, boxes[0].text);
}

// The pre-check succeeds but leaves no manifest, so InstallImmediately is never called: three
// calls (uninstall entry, pre-check, removal), the initiation warning, "Update" FALSE and, with
// type 1, the agent removed.
TEST_F(SessionTest, MissingManifestAtTheMainStep) {
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}, {"UpdateType", "1"}});
  script_.prepareWritesManifest = false;
  PutAgent();
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(0, engine_->Download(Url().c_str(), install_.path().c_str(), 1));
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Tessarin Suite", boxes[0].caption);
  EXPECT_EQ(kText106, boxes[0].text);
  EXPECT_EQ(std::string("FALSE\0", 6), UpdateValue());
  EXPECT_FALSE(tess_test::FileExists(Agent()));
  EXPECT_EQ("0", engine_->SessionValue("m_bContinue"));
  ASSERT_EQ(3u, script_.calls.size()) << Join(script_.calls);
  EXPECT_EQ("RemoveWorkDirectory(" + install_.path() + "\\update)", script_.calls[2]);
}

// ShowWarning shows its box only when DownMsg reads TRUE in either case and nothing earlier in the
// same load (a user cancel or a refused copy-down) has silenced it.
TEST_F(SessionTest, WarningsStaySilentWhenNotAllowed) {
  enum class Before { kNothing, kUserCancel, kRefusedCopyDown };
  const struct {
    const char* row;
    const char* downMsg;
    Before before;  // what happened in this load before the warning
    bool wantBox;
  } cases[] = {
      {"DownMsg TRUE", "TRUE", Before::kNothing, true},
      {"DownMsg true", "true", Before::kNothing, true},
      {"DownMsg FALSE", "FALSE", Before::kNothing, false},
      {"DownMsg missing", nullptr, Before::kNothing, false},
      {"user stopped", "TRUE", Before::kUserCancel, false},
      {"copy-down mode", "TRUE", Before::kRefusedCopyDown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine_test::InfoValues info;
    if (c.downMsg) info.push_back({"DownMsg", c.downMsg});
    Load(info);
    {
      // The cancel shows its own box, answered here.
      tess_test::DialogWatcher before(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
      if (c.before == Before::kUserCancel) engine_->UserCancel();
      if (c.before == Before::kRefusedCopyDown) {
        EXPECT_EQ(0, engine_->CopyDown("http://evil.example", install_.path().c_str(), 0));
      }
    }
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    engine_->ShowWarning("STR_107", kText107);
    const auto boxes = watcher.Seen();
    ASSERT_EQ(c.wantBox ? 1u : 0u, boxes.size()) << tess_test::DescribeSeen(boxes);
    if (c.wantBox) {
      EXPECT_EQ("Tessarin Suite", boxes[0].caption);
      EXPECT_EQ(kText107, boxes[0].text);
    }
  }
}

// Two cancels show the stopped box once; when DownMsg does not allow boxes, the cancel sets
// neither flag.
TEST_F(SessionTest, UserCancelShowsTheStoppedBoxOnceAndStopsTheSession) {
  const struct {
    const char* row;
    const char* downMsg;
    size_t wantBoxes;  // over two cancels
    const char* wantStopped;
    const char* wantContinue;
  } cases[] = {
      {"DownMsg TRUE", "TRUE", 1, "1", "0"},
      {"DownMsg true", "true", 1, "1", "0"},
      // The transfer still fails; only the failing step's result stops the session then.
      {"DownMsg FALSE", "FALSE", 0, "0", "1"},
      {"DownMsg missing", nullptr, 0, "0", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine_test::InfoValues info;
    if (c.downMsg) info.push_back({"DownMsg", c.downMsg});
    Load(info);
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    engine_->UserCancel();
    engine_->UserCancel();
    const auto boxes = watcher.Seen();
    ASSERT_EQ(c.wantBoxes, boxes.size()) << tess_test::DescribeSeen(boxes);
    if (c.wantBoxes) {
      EXPECT_EQ("Tessarin Suite", boxes[0].caption);
      EXPECT_EQ(kText104, boxes[0].text);
    }
    EXPECT_EQ(c.wantStopped, engine_->SessionValue("m_bUserStopped"));
    EXPECT_EQ(c.wantContinue, engine_->SessionValue("m_bContinue"));
  }
}

// Removal needs UpdateType to be exactly "1": "01", " 1", "2", an empty value and a missing one
// all keep the agent.
TEST_F(SessionTest, RemoveAgentOnFailureOnlyForUpdateTypeOne) {
  const struct {
    const char* updateType;
    bool wantAgent;
  } cases[] = {{"1", false}, {"01", true}, {" 1", true}, {"2", true}, {"", true}, {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("UpdateType ") + (c.updateType ? "\"" + std::string(c.updateType) + "\"" : "(none)"));
    engine_test::InfoValues info;
    if (c.updateType) info.push_back({"UpdateType", c.updateType});
    Load(info);
    // The availability query records the install directory and, with no
    // server recorded, asks nothing.
    EXPECT_EQ(0, engine_->IsExistUpdate(nullptr, install_.path().c_str()));
    // The query is what gives the engine the install directory here, and the agent is looked for
    // there.
    ASSERT_EQ(install_.path(), engine_->SessionValue("m_sLocalDir"));
    PutAgent();
    engine_->RemoveAgentOnFailure();
    EXPECT_EQ(c.wantAgent, tess_test::FileExists(Agent()));
    // A missing agent is no error.
    DeleteFileA(Agent().c_str());
    engine_->RemoveAgentOnFailure();
  }
}

// Copy-down writes no uninstall entry, downloads the plan instead of installing at once, installs
// deferred on the progress window and then releases it; it logs neither the install directory nor
// confirm, and shows no box despite DownMsg TRUE.
TEST_F(SessionTest, CopyDownDownloadsFirstAndStaysSilent) {
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}, {"UpdateType", "1"}, {"Process", "TRUE"}});
  script_.deferredInstalls = true;
  PutAgent();
  const std::string dir = install_.path();
  tess_test::DebugCapture capture;
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(1, engine_->CopyDown(Url().c_str(), dir.c_str(), 1));
  const std::vector<std::string> want_calls = {
      "PrepareUpdate(" + std::string(kEngineUrl) + "," + Url() + "," + dir + ",1)",
      "UpdateEngineFiles(" + std::string(kEngineUrl) + "," + dir + ",1)",
      "DownloadPlanFiles(" + Url() + "," + dir + "\\update,1)",
      "InstallDeferred(1)",
      "RemoveWorkDirectory(" + dir + "\\update)",
  };
  EXPECT_EQ(want_calls, script_.calls) << Join(script_.calls);
  EXPECT_TRUE(script_.dialogAtDeferred) << "the deferred installation runs on the progress window";
  EXPECT_EQ("none", engine_->SessionValue("m_pProgressDlg"));
  EXPECT_EQ((std::vector<std::string>{engine_test::kNoTrustedRootLine, "[QTESS] m_bProcess OK"}), capture.Lines())
      << tess_test::JoinLines(capture.Lines());
  EXPECT_EQ(std::string("TRUE\0", 5), UpdateValue());
  EXPECT_TRUE(watcher.Seen().empty()) << "no completion box in copy-down mode\n"
                                       << tess_test::DescribeSeen(watcher.Seen());
  EXPECT_EQ("1", engine_->SessionValue("m_bCopyDown"));
  EXPECT_EQ("0", engine_->SessionValue("m_nPending"));
}

// A failing pre-check or engine update does not end copy-down: all five steps still run and only
// the result becomes 0; a failed download skips the deferred installation (four calls); a refused
// source calls nothing.
TEST_F(SessionTest, CopyDownResults) {
  const struct {
    const char* row;
    bool prepareFails;
    bool engineFails;
    int downloadResult;
    int deferredResult;
    bool trusted;
    int want;
    size_t wantCalls;
  } cases[] = {
      {"everything succeeds", false, false, 1, 1, true, 1, 5},
      {"a download fails", false, false, 0, 1, true, 0, 4},
      {"a file cannot be placed", false, false, 1, 0, true, 0, 5},
      {"pre-check fails", true, false, 1, 1, true, 0, 5},
      {"engine update fails", false, true, 1, 1, true, 0, 5},
      {"refused source", false, false, 1, 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}, {"UpdateType", "1"}, {"Process", "TRUE"}});
    script_ = Script();
    script_.prepareFails = c.prepareFails;
    script_.engineFails = c.engineFails;
    script_.downloadResult = c.downloadResult;
    script_.deferredResult = c.deferredResult;
    PutAgent();
    tess_test::DebugCapture capture;
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(c.want, engine_->CopyDown(c.trusted ? Url().c_str() : "http://evil.example", install_.path().c_str(), 1))
        << c.row;
    EXPECT_EQ(c.wantCalls, script_.calls.size()) << c.row << "\n" << Join(script_.calls);
    EXPECT_TRUE(watcher.Seen().empty()) << c.row << "\n" << tess_test::DescribeSeen(watcher.Seen());
    EXPECT_TRUE(tess_test::FileExists(Agent())) << c.row << ": copy-down never removes the agent";
    EXPECT_EQ(!c.trusted, capture.Contains("[QTESS] confirm(FALSE)")) << c.row << "\n"
                                                                     << tess_test::JoinLines(capture.Lines());
    if (!c.trusted) {
      EXPECT_EQ("1", engine_->SessionValue("m_bContinue")) << c.row << ": a refused copy-down leaves the continue flag";
      EXPECT_EQ("(none)", UpdateValue()) << c.row;
    }
  }
}

// A refused copy-down still switches the load into copy-down mode, so the next Download runs
// uninstall entry, pre-check, DownloadPlanFiles, InstallDeferred and removal, with the plan
// download as the third call.
TEST_F(SessionTest, DownloadAfterCopyDownStaysInCopyDownMode) {
  Load({{"UrlEngine", kEngineUrl}, {"DownMsg", "TRUE"}});
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  EXPECT_EQ(0, engine_->CopyDown("http://evil.example", install_.path().c_str(), 1));
  EXPECT_EQ(1, engine_->Download(Url().c_str(), install_.path().c_str(), 1));
  ASSERT_EQ(5u, script_.calls.size()) << Join(script_.calls);
  EXPECT_EQ(0u, script_.calls[2].rfind("DownloadPlanFiles(", 0)) << Join(script_.calls);
  // A refused Download in copy-down mode stays silent as well, although DownMsg is TRUE.
  EXPECT_EQ(0, engine_->Download("http://evil.example", install_.path().c_str(), 1));
  EXPECT_TRUE(watcher.Seen().empty()) << tess_test::DescribeSeen(watcher.Seen());
}

// The engine server is asked only when UrlEngine is trusted, and a change there returns 1 without
// a manifest check; the manifest is fetched only when URL is trusted and is not the engine server;
// with nothing recorded nothing is asked and the result is 0.
TEST_F(SessionTest, AvailabilityQueryAsksOnlyTrustedRecordedServers) {
  const struct {
    const char* row;
    const char* urlEngine;
    const char* url;
    int engineAvailable;
    int manifestDiffers;
    int want;
    std::vector<std::string> wantCalls;
  } cases[] = {
      {"engine file changed", kEngineUrl, "http://update.zokra.com", 1, 1, 1, {"IsEngineUpdateAvailable"}},
      {"product file changed", kEngineUrl, "http://update.zokra.com", 0, 1, 1,
       {"IsEngineUpdateAvailable", "FetchManifestForCheck"}},
      {"nothing changed", kEngineUrl, "http://update.zokra.com", 0, 0, 0,
       {"IsEngineUpdateAvailable", "FetchManifestForCheck"}},
      {"untrusted engine server", "http://evil.example", "http://update.zokra.com", 1, 1, 1,
       {"FetchManifestForCheck"}},
      {"untrusted update server", kEngineUrl, "http://evil.example", 0, 1, 0, {"IsEngineUpdateAvailable"}},
      {"engine-only server as update server", kEngineUrl, kEngineUrl, 0, 1, 0, {"IsEngineUpdateAvailable"}},
      {"nothing recorded", nullptr, nullptr, 1, 1, 0, {}},
  };
  for (const auto& c : cases) {
    engine_test::InfoValues info;
    if (c.urlEngine) info.push_back({"UrlEngine", c.urlEngine});
    if (c.url) info.push_back({"URL", c.url});
    Load(info);
    script_ = Script();
    script_.engineAvailable = c.engineAvailable;
    script_.manifestDiffers = c.manifestDiffers;
    const std::string dir = install_.path();
    EXPECT_EQ(c.want, engine_->IsExistUpdate("http://ignored.example", dir.c_str())) << c.row;
    std::vector<std::string> want;
    // Every expected call carries the install directory, because the fakes record m_sLocalDir.
    for (const std::string& call : c.wantCalls) want.push_back(call + "(" + dir + ")");
    EXPECT_EQ(want, script_.calls) << c.row << "\n" << Join(script_.calls);
    EXPECT_EQ("(none)", UpdateValue()) << c.row;
  }
}

TEST_F(SessionTest, TimedMessageBoxClosesItselfAndReturnsZero) {
  Load({});
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Leave(), engine_test::OwnBoxes());
  const DWORD start = GetTickCount();
  // Zero is what comes back when the timer, not a button, closes the box.
  EXPECT_EQ(0, engine_->TimedMessageBox("closing soon", "Timed", MB_OK, 1000));
  const DWORD elapsed = GetTickCount() - start;
  // 900 leaves 100 ms of slack under the 1000 ms timeout; 20000 tolerates a slow machine.
  EXPECT_GE(elapsed, 900u);
  EXPECT_LE(elapsed, 20000u);
  ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("Timed", boxes[0].caption);
  EXPECT_EQ("closing soon", boxes[0].text);
  EXPECT_EQ("", boxes[0].answered);
  // The quit message that ended the box is gone, so the caller's loop goes on.
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(SessionTest, TimedMessageBoxReturnsTheButtonWhenTheUserIsFirst) {
  Load({});
  tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
  // With a minute's timeout the pressed OK comes first, and its button id is returned.
  EXPECT_EQ(IDOK, engine_->TimedMessageBox("answer me", "Timed", MB_OK, 60000));
  const auto boxes = watcher.Seen();
  ASSERT_EQ(1u, boxes.size()) << tess_test::DescribeSeen(boxes);
  EXPECT_EQ("OK", boxes[0].answered);
}

}  // namespace
