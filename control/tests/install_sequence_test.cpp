// The install-and-launch sequence run in this process, as the panel will run
// it, with the real updater (system32\TsfetchV.exe), the real engine when it is
// installed, and the companion doubles in the install directory. Each case
// asserts the control's debug lines, the records, the files and the programs
// started with their arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "browser_check.h"
#include "debug_capture.h"
#include "fixtures.h"
#include "install_fixture.h"
#include "install_sequence.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_launch.h"
#include "registry_text.h"
#include "suite_registry.h"

namespace {

using tess::control::InstallSequence;
using tess::control::Prop;
using tess::control::Properties;
using tess::control::SequenceEnd;
using tess_test::JoinLines;
using Lines = std::vector<std::string>;
using PropList = std::vector<std::pair<Prop, const char*>>;

constexpr char kBrowserKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
// Stands for the engine's own lines of the control in the expected lists.
constexpr char kEngineLines[] = "<engine>";

// The system's message boxes, of any process.
tess_test::DialogQuery BoxQuery() {
  tess_test::DialogQuery query;
  query.caption = "Tessarin Suite";
  return query;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

class SequenceTest : public tess_test::InstallFixture {
 protected:
  void Clean() {
    InstallFixture::Clean();
    Properties().Clear();
  }
  void SetUp() override {
    InstallFixture::SetUp();
    Properties().Clear();
  }
  static void SetProperties(const PropList& props) {
    for (const auto& p : props) Properties().Set(p.first, p.second);
  }

  struct Outcome {
    SequenceEnd end = SequenceEnd::kAborted;
    Lines lines;          // the control's own lines ("[SarvikWeb]", "[QVX]")
    Lines other_lines;    // lines of other processes (the updater)
    Lines calls;          // the doubles' call log, sorted
    Lines boxes;          // texts of boxes shown meanwhile
  };

  Outcome Run(InstallSequence& sequence) {
    Outcome outcome;
    tess_test::DebugCapture capture;
    tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), BoxQuery());
    outcome.end = sequence.Run();
    EXPECT_TRUE(tess_test::WaitForStartedPrograms());
    for (auto& r : capture.Records()) {
      if (r.pid != GetCurrentProcessId())
        outcome.other_lines.push_back(r.text);
      else if (StartsWith(r.text, "[SarvikWeb]") || StartsWith(r.text, "[QVX]"))
        outcome.lines.push_back(r.text);
    }
    outcome.calls = log_.Lines();
    std::sort(outcome.calls.begin(), outcome.calls.end());
    outcome.boxes = tess_test::SeenTexts(boxes);
    return outcome;
  }

  // The expected lines with kEngineLines replaced by what the control writes
  // around the engine call.
  static Lines Expand(const Lines& lines) {
    Lines out;
    for (const auto& l : lines) {
      if (l != kEngineLines) {
        out.push_back(l);
      } else {
        out.push_back("[SarvikWeb]Success : Loading Tsfetch.dll");
        out.push_back("[SarvikWeb]Success : NqHTTPDownload");
      }
    }
    return out;
  }
  std::string AgentCall(const std::string& key_switch = tess::LaunchSwitch()) const {
    return InstallFixture::AgentCall(key_switch);
  }

  // The browser's version, put back when the test ends.
  tess_test::ScopedRegValue browser_version_{HKEY_LOCAL_MACHINE, kBrowserKey, "Version"};
};

const char* EndName(SequenceEnd end) {
  switch (end) {
    case SequenceEnd::kNoInstallDirectory: return "no install directory";
    case SequenceEnd::kBypass: return "bypass";
    case SequenceEnd::kUpdaterStarted: return "updater started";
    case SequenceEnd::kKeeperRunning: return "keeper running";
    case SequenceEnd::kAgentHeldBack: return "agent held back";
    case SequenceEnd::kAgentStarted: return "agent started";
    case SequenceEnd::kAborted: return "aborted";
  }
  return "?";
}

enum Called { kNothing = 0, kAgent = 1, kQuickLink = 2 };

TEST_F(SequenceTest, PathsOfOneRun) {
  const struct {
    const char* name;
    PropList props;
    const char* base_bypass;  // the base key's "ByPass", or null
    bool agent_installed;
    bool staged_agent;
    bool keeper;
    SequenceEnd end;
    Lines lines;
    int calls;              // Called bits
    bool updater_ran;
    int download_result;
  } cases[] = {
      {"bypass", {{Prop::sByPass, "TRUE"}, {Prop::sDownType, "1"}}, "1", true, false, false,
       SequenceEnd::kBypass, {"[SarvikWeb][Tessarin Suite: ByPass"}, kNothing, false, 0},
      {"bypass armed by the page only", {{Prop::sByPass, "TRUE"}, {Prop::sUpdateType, "1"}}, "0", true, false,
       false, SequenceEnd::kAgentStarted, {"[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 1},
      {"bypass word in small letters", {{Prop::sByPass, "true"}, {Prop::sUpdateType, "1"}}, "1", true, false,
       false, SequenceEnd::kAgentStarted, {"[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 1},
      {"brand word in small letters",
       {{Prop::sDefaultAllow, "brelant"}, {Prop::sQuickLinkCreate, "TRUE"}}, nullptr, true, false, false,
       SequenceEnd::kUpdaterStarted, {"[SarvikWeb]Excute Tsrenew"}, kAgent | kQuickLink, true, 0},
      {"down type 1", {{Prop::sDownType, "1"}}, nullptr, true, false, false, SequenceEnd::kUpdaterStarted,
       {"[SarvikWeb]Excute Tsrenew"}, kAgent, true, 0},
      {"down type 1 with a blank", {{Prop::sDownType, "1 "}, {Prop::sUpdateType, "1"}}, nullptr, true, false,
       false, SequenceEnd::kAgentStarted, {"[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 1},
      {"keeper running on the updater path", {{Prop::sDownType, "1"}, {Prop::sQuickLinkCreate, "TRUE"}}, nullptr,
       true, false, true, SequenceEnd::kKeeperRunning, {}, kNothing, false, 0},
      {"update type 1, agent and staged agent, DownMsg TRUE",
       {{Prop::sUpdateType, "1"}, {Prop::sDownMsg, "TRUE"}}, nullptr, true, true, false,
       SequenceEnd::kAgentStarted, {"[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 1},
      {"update type 1 without an agent", {{Prop::sUpdateType, "1"}}, nullptr, false, true, false,
       SequenceEnd::kAgentStarted,
       {"[SarvikWeb]Download Engine", kEngineLines, "[SarvikWeb]Excute Tsshortcut.exe"}, kNothing, false, 0},
      {"engine path with the quick link", {{Prop::sQuickLinkCreate, "TRUE"}}, nullptr, true, false, false,
       SequenceEnd::kAgentStarted,
       {"[SarvikWeb]Download Engine", kEngineLines, "[SarvikWeb]Excute Tsshortcut.exe"}, kAgent | kQuickLink,
       false, 0},
      {"engine path, quick link in small letters", {{Prop::sQuickLinkCreate, "true"}}, nullptr, true, false,
       false, SequenceEnd::kAgentStarted,
       {"[SarvikWeb]Download Engine", kEngineLines, "[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 0},
      {"failed download, DownMsg TRUE", {{Prop::sDownMsg, "TRUE"}, {Prop::sQuickLinkCreate, "TRUE"}}, nullptr,
       true, false, false, SequenceEnd::kAgentHeldBack,
       {"[SarvikWeb]Download Engine", kEngineLines, "[SarvikWeb]Excute Tsshortcut.exe", "[QVX] download = FALSE"},
       kQuickLink, false, 0},
      {"failed download, DownMsg in small letters", {{Prop::sDownMsg, "true"}}, nullptr, true, false, false,
       SequenceEnd::kAgentStarted,
       {"[SarvikWeb]Download Engine", kEngineLines, "[SarvikWeb]Excute Tsshortcut.exe"}, kAgent, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    // No update source the engine trusts: every download here fails.
    SetProperties({{Prop::sURL, "http://127.0.0.1:9/nowhere"}});
    SetProperties(c.props);
    if (c.base_bypass) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, "ByPass", c.base_bypass));
    }
    // The installed agent is another program than the staged one, so the
    // bytes tell which of them ends up as Tswarden.exe.
    if (c.agent_installed) Install("Tsshortcut.exe", "Tswarden.exe");
    if (c.staged_agent) Install("Tswarden.exe", "$Tswarden.exe");
    Install("Tsshortcut.exe", "Tsshortcut.exe");
    std::unique_ptr<tess_test::KeeperDouble> keeper;
    if (c.keeper) {
      keeper.reset(new tess_test::KeeperDouble(1));
      ASSERT_TRUE(keeper->ready());
    }

    InstallSequence sequence;
    Outcome outcome = Run(sequence);

    EXPECT_STREQ(EndName(c.end), EndName(outcome.end));
    EXPECT_EQ(Expand(c.lines), outcome.lines) << JoinLines(outcome.lines);
    // The engine in this process refuses the source and, when the Info
    // record's DownMsg upper-cases to "TRUE", tells the user so.
    const bool engine_called =
        std::find(c.lines.begin(), c.lines.end(), std::string(kEngineLines)) != c.lines.end();
    const bool warned = engine_called && tess::UpperAscii(Properties().Get(Prop::sDownMsg)) == "TRUE";
    EXPECT_EQ(warned ? Lines{"This is not authenticated.You can not install [Tessarin Suite]."} : Lines{},
              outcome.boxes);
    EXPECT_EQ(c.download_result, sequence.download_result());
    Lines want;
    if (c.calls & kAgent) want.push_back(AgentCall());
    if (c.calls & kQuickLink) want.push_back(QuickLinkCall());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, outcome.calls) << JoinLines(outcome.calls);
    // The updater, when started, says so from its own process: it ran the
    // engine (the update type is not "1" on these rows).
    if (c.updater_ran) {
      ASSERT_FALSE(outcome.other_lines.empty());
      EXPECT_EQ("[SarvikWeb]Download Engine", outcome.other_lines.front()) << JoinLines(outcome.other_lines);
    } else {
      EXPECT_TRUE(outcome.other_lines.empty()) << JoinLines(outcome.other_lines);
    }
    if (c.keeper) {
      EXPECT_TRUE(tess_test::KeeperDouble::WindowPresent()) << "the control must not close the keeper";
    }

    // The records are written on every path.
    EXPECT_EQ(install_dir_, tess::RegText(HKEY_CURRENT_USER, tess::kSuiteKey, "InstallDir"));
    EXPECT_EQ("http://127.0.0.1:9/nowhere", tess::RegText(HKEY_CURRENT_USER, tess::kInfoKey, "URL"));
    EXPECT_TRUE(tess_test::FileExists(Installed("tssetup.dll")));

    const bool promoted = c.staged_agent && c.agent_installed && c.download_result == 1;
    if (c.agent_installed) {
      EXPECT_TRUE(tess_test::ReadFileBytes(Installed("Tswarden.exe")) ==
                  tess_test::ReadFileBytes(tess_test::BuiltProgram(promoted ? "Tswarden.exe" : "Tsshortcut.exe")))
          << "wrong agent in place";
    }
    EXPECT_EQ(c.staged_agent && !promoted, tess::PathPresent(Installed("$Tswarden.exe")));
  }
}

// sShowProgress is upper-cased in the property set when, and only when, the
// engine is called in this process.
TEST_F(SequenceTest, ShowProgressIsUpperCasedByTheEngineCall) {
  const struct {
    const char* name;
    PropList props;
    const char* want;
  } cases[] = {
      {"engine called", {}, "TRUE"},
      {"engine skipped", {{Prop::sUpdateType, "1"}}, "true"},
      {"updater path", {{Prop::sDownType, "1"}}, "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    Install("Tswarden.exe", "Tswarden.exe");
    SetProperties({{Prop::sShowProgress, "true"}, {Prop::sURL, "http://127.0.0.1:9/nowhere"}});
    SetProperties(c.props);
    InstallSequence sequence;
    Run(sequence);
    EXPECT_EQ(c.want, Properties().Get(Prop::sShowProgress));
    // The records were written before: they keep the page's text.
    EXPECT_EQ("true", tess::RegText(HKEY_CURRENT_USER, tess::kInfoKey, "ShowProgress"));
  }
}

TEST_F(SequenceTest, MachineLaunchKeyReachesTheUpdaterAndTheAgent) {
  ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, tess::kLaunchKeyPolicyValue,
                                 "Key777"));
  for (const char* down_type : {"", "1"}) {
    SCOPED_TRACE(std::string("sDownType \"") + down_type + "\"");
    log_.Clear();
    Properties().Clear();
    SetProperties({{Prop::sUpdateType, "1"}, {Prop::sDownType, down_type}});
    Install("Tswarden.exe", "Tswarden.exe");
    InstallSequence sequence;
    Outcome outcome = Run(sequence);
    // The updater accepts only the switch with the machine's key, then starts
    // the agent with it in turn.
    EXPECT_EQ(Lines{AgentCall("/K:KEY777")}, outcome.calls) << JoinLines(outcome.calls);
  }
}

TEST_F(SequenceTest, WithoutProgramFilesTheRunKeepsThePreviousDirectory) {
  auto remove_program_files = [this] { SetProgramFilesDir(nullptr); };
  SetProperties({{Prop::sByPass, "TRUE"}, {Prop::sURL, "http://example.invalid"}});
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, "ByPass", "1"));

  // First run of a panel: nothing to fall back on.
  remove_program_files();
  InstallSequence sequence;
  Outcome first = Run(sequence);
  EXPECT_STREQ(EndName(SequenceEnd::kNoInstallDirectory), EndName(first.end));
  EXPECT_EQ(Lines{"[SarvikWeb]Install directory unavailable"}, first.lines) << JoinLines(first.lines);
  std::string raw;
  DWORD type = 0;
  ASSERT_TRUE(tess_test::ReadRawValue(HKEY_CURRENT_USER, tess::kSuiteKey, "InstallDir", &raw, &type));
  EXPECT_EQ("", raw);
  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, tess::kInfoKey));
  EXPECT_FALSE(tess_test::FileExists("\\tssetup.dll"));

  // A run with the folder, then one without: the panel keeps its directory.
  SetProgramFilesDir(program_files_.c_str());
  EXPECT_STREQ(EndName(SequenceEnd::kBypass), EndName(Run(sequence).end));
  remove_program_files();
  DeleteFileA(Installed("tssetup.dll").c_str());
  Outcome third = Run(sequence);
  EXPECT_STREQ(EndName(SequenceEnd::kBypass), EndName(third.end));
  EXPECT_EQ(install_dir_, sequence.install_dir());
  EXPECT_EQ(install_dir_, tess::RegText(HKEY_CURRENT_USER, tess::kSuiteKey, "InstallDir"));
  EXPECT_TRUE(tess_test::FileExists(Installed("tssetup.dll")));
}

// The panel checks the browser first and runs the sequence only when the
// check passes.
TEST_F(SequenceTest, BrowserVersionGatesTheSequence) {
  const struct {
    const char* version;  // null: none
    bool runs;
  } cases[] = {{"4.72", false}, {"5.5", true}, {"6.0.2900", true}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(none)");
    Clean();
    if (c.version) {
      ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kBrowserKey, "Version", c.version, true));
    } else {
      browser_version_.Remove();
    }
    SetProperties({{Prop::sByPass, "TRUE"}, {Prop::sURL, "http://example.invalid"}});
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, "ByPass", "1"));
    tess_test::DialogWatcher boxes(tess_test::DialogAnswer::PressId(IDOK), BoxQuery());
    const bool passed = tess::control::CheckBrowserPrerequisite(nullptr);
    if (passed) InstallSequence().Run();
    EXPECT_EQ(c.runs, passed);
    EXPECT_EQ(c.runs ? 0u : 1u, boxes.Seen().size()) << tess_test::DescribeSeen(boxes.Seen());
    EXPECT_EQ(c.runs, tess_test::KeyExists(HKEY_CURRENT_USER, tess::kInfoKey));
    EXPECT_EQ(c.runs, tess_test::FileExists(Installed("tssetup.dll")));
  }
}

}  // namespace
