// Tsrenew.exe run as a real process under Wine, with the companion doubles
// installed in the install directory. Each case asserts the updater's debug
// lines, the programs it started (from the doubles' call log) and the files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "fixtures.h"
#include "install_fixture.h"
#include "keeper.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_launch.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"
#include "tsrenew_app.h"

namespace {

using tess_test::JoinLines;
using Lines = std::vector<std::string>;

// The system's message boxes, of any process.
tess_test::DialogQuery BoxQuery() {
  tess_test::DialogQuery query;
  query.caption = "Tessarin Suite";
  return query;
}

std::string Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return JoinLines(lines);
}

bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class UpdaterTest : public tess_test::InstallFixture {
 protected:
  struct Outcome {
    DWORD exit_code = ~0u;
    Lines lines;  // debug lines of the updater's process
    Lines calls;  // the doubles' call log, sorted (programs start concurrently)
  };

  // Runs Tsrenew.exe with `arguments`, waits for it and every program it started.
  Outcome Run(const std::string& arguments) {
    Outcome outcome;
    tess_test::DebugCapture capture;
    tess_test::ChildProcess updater;
    EXPECT_TRUE(updater.StartRaw(tess_test::BuiltProgram("Tsrenew.exe"), arguments)) << updater.error();
    EXPECT_TRUE(updater.Wait(120000));
    outcome.exit_code = updater.exit_code();
    EXPECT_TRUE(tess_test::WaitForStartedPrograms());
    for (auto& r : capture.Records())
      if (r.pid == updater.pid()) outcome.lines.push_back(r.text);
    outcome.calls = log_.Lines();
    std::sort(outcome.calls.begin(), outcome.calls.end());
    return outcome;
  }
};

// The agent is installed and the update type is "1": no engine, so the run's
// whole effect is the agent start, which shows whether the switch was accepted.
TEST_F(UpdaterTest, LaunchKeySwitchOnTheCommandLine) {
  const std::string key = tess::LaunchSwitch();
  const struct {
    std::string arguments;
    bool accepted;
  } cases[] = {
      {key, true},
      {tess::UpperAscii(key).replace(3, 6, "qz7tsv"), true},
      {"/x " + key + " y", true},
      {key + "EXTRA", true},
      {"", false},
      {"/k:" + key.substr(3), false},
      {key.substr(0, 8), false},
      {"/K:AAAAAA", false},
      {"/K:AAAAAA " + key, false},
  };
  ASSERT_EQ("/K:QZ7TSV", key) << "the built-in key is in force";
  for (const auto& c : cases) {
    SCOPED_TRACE("arguments: " + c.arguments);
    Clean();
    SetInfo({{"UpdateType", "1"}});
    Install("Tswarden.exe", "Tswarden.exe");
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(0u, outcome.exit_code);
    EXPECT_TRUE(outcome.lines.empty()) << JoinLines(outcome.lines);
    const Lines want = c.accepted ? Lines{AgentCall(key)} : Lines{};
    EXPECT_EQ(want, outcome.calls) << Sorted(outcome.calls);
  }
}

TEST_F(UpdaterTest, MachineSettingReplacesTheLaunchKey) {
  const struct {
    const char* setting;
    std::string arguments;
    bool accepted;
    std::string passed_on;
  } cases[] = {
      {"abc123", "/K:ABC123", true, "/K:ABC123"},
      {"abc123", "/K:abc123", true, "/K:ABC123"},
      {"abc123", "/K:QZ7TSV", false, ""},
      {"abc12", "/K:QZ7TSV", true, "/K:QZ7TSV"},  // not a key: the built-in one applies
      {"abc12", "/K:ABC12 ", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("setting ") + c.setting + ", arguments " + c.arguments);
    Clean();
    ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, tess::kLaunchKeyPolicyValue,
                                   c.setting));  // put back by the fixture
    SetInfo({{"UpdateType", "1"}});
    Install("Tswarden.exe", "Tswarden.exe");
    Outcome outcome = Run(c.arguments);
    const Lines want = c.accepted ? Lines{AgentCall(c.passed_on)} : Lines{};
    EXPECT_EQ(want, outcome.calls) << Sorted(outcome.calls);
  }
}

TEST_F(UpdaterTest, SecondInstanceEndsWhileTheFirstHoldsTheMutex) {
  SetInfo({{"UpdateType", "1"}, {"QuickLinkCreate", "TRUE"}});
  Install("Tswarden.exe", "Tswarden.exe");
  Install("Tsshortcut.exe", "Tsshortcut.exe");
  const std::string hold_name = "tess-keeper-hold-" + std::to_string(GetCurrentProcessId());
  tess::ScopedHandle hold(CreateEventA(nullptr, TRUE, FALSE, hold_name.c_str()));
  ASSERT_TRUE(hold.get());

  tess_test::DebugCapture capture;
  tess_test::KeeperDouble keeper(1, hold_name);
  ASSERT_TRUE(keeper.ready());
  // The first instance holds the mutex while the keeper keeps it waiting.
  tess_test::ChildProcess first;
  ASSERT_TRUE(first.StartRaw(tess_test::BuiltProgram("Tsrenew.exe"), tess::LaunchSwitch()));
  ASSERT_TRUE(capture.WaitFor("SendMsg Check Status", 60000));

  tess_test::ChildProcess second;
  ASSERT_TRUE(second.StartRaw(tess_test::BuiltProgram("Tsrenew.exe"), tess::LaunchSwitch()));
  ASSERT_TRUE(second.Wait(60000));
  EXPECT_EQ(0u, second.exit_code());
  for (auto& r : capture.Records()) EXPECT_NE(second.pid(), r.pid) << "second instance wrote: " << r.text;
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(log_.Lines().empty()) << JoinLines(log_.Lines());

  SetEvent(hold.get());
  ASSERT_TRUE(first.Wait(60000));
  EXPECT_EQ(0u, first.exit_code());
  ASSERT_TRUE(tess_test::WaitForStartedPrograms());
  Lines first_lines;
  for (auto& r : capture.Records())
    if (r.pid == first.pid()) first_lines.push_back(r.text);
  EXPECT_EQ((Lines{"SendMsg Check Status", "Check Status:close"}), first_lines) << JoinLines(first_lines);
  Lines calls = log_.Lines();
  std::sort(calls.begin(), calls.end());
  Lines want = {"TsSentry.exe|5124|1", "TsSentry.exe|WM_CLOSE|", AgentCall(tess::LaunchSwitch()),
                QuickLinkCall()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, calls) << Sorted(calls);
}

TEST_F(UpdaterTest, KeeperHandshake) {
  const struct {
    int answer;
    Lines lines;
    bool proceeds;
  } cases[] = {
      {1, {"SendMsg Check Status", "Check Status:close"}, true},
      {0, {"SendMsg Check Status"}, false},
      {2, {"SendMsg Check Status"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("keeper answers " + std::to_string(c.answer));
    Clean();
    SetInfo({{"UpdateType", "1"}, {"QuickLinkCreate", "true"}});
    Install("Tswarden.exe", "Tswarden.exe");
    Install("Tsshortcut.exe", "Tsshortcut.exe");
    tess_test::KeeperDouble keeper(c.answer);
    ASSERT_TRUE(keeper.ready());
    Outcome outcome = Run(tess::LaunchSwitch());
    EXPECT_EQ(c.lines, outcome.lines) << JoinLines(outcome.lines);
    Lines want = {"TsSentry.exe|5124|" + std::to_string(c.answer)};
    if (c.proceeds) {
      want.push_back("TsSentry.exe|WM_CLOSE|");
      want.push_back(AgentCall(tess::LaunchSwitch()));
      want.push_back(QuickLinkCall());
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, outcome.calls) << Sorted(outcome.calls);
    EXPECT_EQ(c.proceeds, !tess_test::KeeperDouble::WindowPresent());
  }
}

// A keeper that takes the status message and never answers: the updater
// gives up after kKeeperReplyTimeoutMs (30 s; this is the one test that waits
// for it), counts that as a refusal and ends without the engine, the quick
// link or the agent, while the keeper is still busy.
TEST_F(UpdaterTest, HungKeeperEndsTheRunWithoutTheEngine) {
  SetInfo({{"QuickLinkCreate", "TRUE"}});
  Install("Tswarden.exe", "Tswarden.exe");
  Install("Tsshortcut.exe", "Tsshortcut.exe");
  const std::string hold_name = "tess-keeper-hang-" + std::to_string(GetCurrentProcessId());
  tess::ScopedHandle hold(CreateEventA(nullptr, TRUE, FALSE, hold_name.c_str()));
  ASSERT_TRUE(hold.get());
  tess_test::KeeperDouble keeper(1, hold_name);
  ASSERT_TRUE(keeper.ready());

  Outcome outcome = Run(tess::LaunchSwitch());
  EXPECT_EQ(0u, outcome.exit_code);
  EXPECT_EQ(Lines{"SendMsg Check Status"}, outcome.lines) << JoinLines(outcome.lines);
  // The keeper records the message only once it answers: nothing yet.
  EXPECT_TRUE(outcome.calls.empty()) << Sorted(outcome.calls);
  EXPECT_TRUE(tess_test::KeeperDouble::WindowPresent()) << "the updater must not close a keeper that refused";
  SetEvent(hold.get());
}

// A local process changes "UpdateType" to "1" while the updater waits (the
// keeper double does it when asked for its status, after the updater read the
// record). The engine, loaded after the change, would read "1" and delete the
// agent after the failed download; the updater sees the change once the
// engine is loaded and does not call it: the agent stays and starts.
TEST_F(UpdaterTest, UpdateTypeChangedDuringTheWaitKeepsTheEngineFromRunning) {
  const struct {
    const char* name;
    const char* flip;
  } cases[] = {
      {"update type set to 1", "UpdateType=1"},
      {"source changed", "URL=http://127.0.0.1:9/elsewhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    // The source is refused: a call of the engine would fail the update.
    SetInfo({{"URL", "http://127.0.0.1:9/nowhere"}, {"UpdateType", "2"}});
    Install("Tswarden.exe", "Tswarden.exe");
    tess_test::KeeperDouble keeper(1, "", c.flip);
    ASSERT_TRUE(keeper.ready());
    tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), BoxQuery());
    Outcome outcome = Run(tess::LaunchSwitch());

    Lines lines;
    for (const auto& l : outcome.lines)
      if (l.rfind("[QTESS]", 0) != 0) lines.push_back(l);
    const Lines want = {"SendMsg Check Status", "Check Status:close", "[SarvikWeb]Download Engine",
                        "Success : Loading Tsfetch.dll", tess::kSettingsChangedLine};
    EXPECT_EQ(want, lines) << JoinLines(outcome.lines);
    EXPECT_FALSE(Has(outcome.lines, "[QTESS] confirm(FALSE)")) << "the engine was called";
    std::string update;
    EXPECT_FALSE(tess::ReadRegText(HKEY_CURRENT_USER, tess::kInfoKey, "Update", &update))
        << "the engine recorded a result: " << update;
    EXPECT_TRUE(tess_test::SeenTexts(boxes).empty());
    EXPECT_TRUE(tess_test::ReadFileBytes(Installed("Tswarden.exe")) ==
                tess_test::ReadFileBytes(tess_test::BuiltProgram("Tswarden.exe")))
        << "the agent is gone or replaced";
    Lines want_calls = {"TsSentry.exe|5124|1", "TsSentry.exe|WM_CLOSE|", AgentCall(tess::LaunchSwitch())};
    std::sort(want_calls.begin(), want_calls.end());
    EXPECT_EQ(want_calls, outcome.calls) << Sorted(outcome.calls);
  }
}

// The update type and the files in the install directory decide whether the
// engine runs and which agent starts.
TEST_F(UpdaterTest, UpdateTypeOneAndTheInstalledAgent) {
  enum Staged { kNone, kFile, kFolder };
  const struct {
    const char* name;
    const char* update_type;
    bool agent_installed;
    Staged staged;
    bool engine_runs;
  } cases[] = {
      {"agent and staged agent", "1", true, kFile, false},
      {"agent only", "1", true, kNone, false},
      {"staged folder is not an agent", "1", true, kFolder, false},
      {"no agent", "1", false, kNone, true},
      {"no agent, staged one only", "1", false, kFile, true},
      {"update type with a blank", "1 ", true, kNone, true},
      {"other update type", "2", true, kFile, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    // DownMsg "TRUE": with the engine skipped the result is 1 and the agent starts.
    SetInfo({{"UpdateType", c.update_type}, {"DownMsg", c.engine_runs ? "" : "TRUE"}});
    // The installed agent is a different program than the staged one, so the
    // bytes tell which of the two ends up as Tswarden.exe.
    if (c.agent_installed) Install("Tsshortcut.exe", "Tswarden.exe");
    if (c.staged == kFile) Install("Tswarden.exe", "$Tswarden.exe");
    if (c.staged == kFolder) {
      ASSERT_TRUE(CreateDirectoryA(Installed("$Tswarden.exe").c_str(), nullptr));
    }
    Outcome outcome = Run(tess::LaunchSwitch());

    const bool engine_line = std::find(outcome.lines.begin(), outcome.lines.end(), "[SarvikWeb]Download Engine") !=
                             outcome.lines.end();
    EXPECT_EQ(c.engine_runs, engine_line) << JoinLines(outcome.lines);
    if (!c.engine_runs) {
      EXPECT_TRUE(outcome.lines.empty()) << JoinLines(outcome.lines);
    }
    const bool promoted = !c.engine_runs && c.staged == kFile;
    const std::string want_agent = !c.agent_installed ? "" : tess_test::ReadFileBytes(tess_test::BuiltProgram(
                                                                 promoted ? "Tswarden.exe" : "Tsshortcut.exe"));
    EXPECT_TRUE(tess_test::ReadFileBytes(Installed("Tswarden.exe")) == want_agent) << "wrong agent in place";
    EXPECT_EQ(!promoted && c.staged != kNone, tess::PathPresent(Installed("$Tswarden.exe")));
    // The agent starts whenever there is one: DownMsg is not "TRUE" when the engine runs.
    const Lines want = c.agent_installed ? Lines{AgentCall(tess::LaunchSwitch())} : Lines{};
    EXPECT_EQ(want, outcome.calls) << Sorted(outcome.calls);
  }
}

// Download result 0 (the engine refused the source) holds the agent back only
// when DownMsg upper-cases to "TRUE"; the engine then also warns the user.
TEST_F(UpdaterTest, FailedDownloadHoldsTheAgentBackOnlyWithDownMsg) {
  const struct {
    const char* down_msg;
    bool held_back;
  } cases[] = {{"TRUE", true}, {"true", true}, {"FALSE", false}, {"", false}};
  const std::string url = "http://127.0.0.1:9/nowhere";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("DownMsg ") + c.down_msg);
    Clean();
    // No "UrlEngine": the engine refuses the source, so the download fails.
    SetInfo({{"URL", url.c_str()}, {"DownMsg", c.down_msg}, {"ShowProgress", "true"}});
    Install("Tswarden.exe", "Tswarden.exe");
    tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), BoxQuery());
    Outcome outcome = Run(tess::LaunchSwitch());

    // The updater's lines around the call, and the engine's echo of the
    // install directory; the engine's tagged lines are its own business,
    // except that it refused the source.
    Lines lines;
    for (const auto& l : outcome.lines)
      if (l.rfind("[QTESS]", 0) != 0) lines.push_back(l);
    Lines want = {"[SarvikWeb]Download Engine", "Success : Loading Tsfetch.dll", url, install_dir_,
                  "Success : NqHTTPDownload", install_dir_};
    if (c.held_back) want.push_back("[QVX] download = FALSE");
    EXPECT_EQ(want, lines) << JoinLines(outcome.lines);
    EXPECT_NE(outcome.lines.end(), std::find(outcome.lines.begin(), outcome.lines.end(), "[QTESS] confirm(FALSE)"))
        << JoinLines(outcome.lines);
    const Lines want_boxes =
        c.held_back ? Lines{"This is not authenticated.You can not install [Tessarin Suite]."} : Lines{};
    EXPECT_EQ(want_boxes, tess_test::SeenTexts(boxes)) << tess_test::DescribeSeen(boxes.Seen());
    const Lines want_calls = c.held_back ? Lines{} : Lines{AgentCall(tess::LaunchSwitch())};
    EXPECT_EQ(want_calls, outcome.calls) << Sorted(outcome.calls);
  }
}

TEST_F(UpdaterTest, CreatesTheInstallAndUserFolders) {
  ASSERT_TRUE(tess_test::RemoveTree(tess::MakerFolderFor(program_files_)));
  char app_data[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data)));
  const std::string user_folder = std::string(app_data) + "\\ZOKRA";
  tess_test::RemoveTree(user_folder);
  SetInfo({{"UpdateType", "1"}});
  Run(tess::LaunchSwitch());
  for (const std::string& folder : {install_dir_, user_folder + "\\Tessarin Suite VT"})
    EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY &&
                GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        << folder;
}

// Without an absolute Program Files folder the updater would act at the root
// of the current drive; it stops instead and says why.
TEST_F(UpdaterTest, StopsWithoutAProgramFilesFolder) {
  const struct {
    const char* name;
    bool value_present;
    const char* value;
  } cases[] = {{"missing", false, ""}, {"empty", true, ""}, {"relative", true, "Program Files"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    SetInfo({{"UpdateType", "1"}});
    Install("Tswarden.exe", "Tswarden.exe");
    SetProgramFilesDir(c.value_present ? c.value : nullptr);
    Outcome outcome = Run(tess::LaunchSwitch());
    SetProgramFilesDir(program_files_.c_str());
    EXPECT_EQ(Lines{"[SarvikWeb]Install directory unavailable"}, outcome.lines) << JoinLines(outcome.lines);
    EXPECT_TRUE(outcome.calls.empty()) << Sorted(outcome.calls);
    // The updater starts in this test's folder, so its current drive is ours.
    EXPECT_FALSE(tess::PathPresent("\\ZOKRA"));
  }
}

}  // namespace
