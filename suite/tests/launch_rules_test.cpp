/*
 * Tests the launch rules: the check for the launch switch on a command line, the install and maker
 * folders built from the program-files folder, the progress flag, the two conditions for skipping
 * the engine or holding back the agent, and how a launch key setting is normalized. Each test
 * feeds a table of inputs to one function and compares its result, so a failing row names its
 * input in the message.
 */
#include <gtest/gtest.h>

#include "launch_key.h"
#include "launch_rules.h"

namespace {

// Only the first "/K:" counts, and the search for it is case-sensitive; the nine characters from
// it are upper-cased and compared with want, so trailing text is ignored while a shorter remainder
// fails.
TEST(LaunchRules, SwitchOnTheCommandLine) {
  const std::string want = "/K:QZ7TSV";
  const struct {
    const char* line;
    bool accepted;
  } cases[] = {
      {"/K:QZ7TSV", true},
      {"\"C:\\windows\\system32\\TsfetchV.exe\" /K:QZ7TSV", true},
      {"prog /K:qz7tsv", true},           // the key is upper-cased before the comparison
      {"prog /K:QZ7TSVextra", true},      // only nine characters count
      {"prog /x /K:QZ7TSV y", true},
      {"prog /k:QZ7TSV", false},          // the search for "/K:" is case-sensitive
      {"prog /K:QZ7TS", false},           // cut short
      {"prog /K:", false},
      {"prog /K:QZ7TSX", false},
      {"prog /K:OTHER1 /K:QZ7TSV", false},  // the first "/K:" decides
      {"prog QZ7TSV", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.accepted, tess::CommandLineHasLaunchSwitch(c.line, want)) << "command line: " << c.line;
  // An empty expected switch never matches, not even a bare "/K:".
  EXPECT_FALSE(tess::CommandLineHasLaunchSwitch("/K:", ""));
}

// The fixed folders are appended with a backslash even after a forward-slash path such as
// "d:/Apps". Any folder that is not absolute, empty included, gives an empty result, and the check
// below requires MakerFolderFor to be empty exactly when InstallDirFor is.
TEST(LaunchRules, InstallDirectoryNeedsAnAbsoluteProgramFilesFolder) {
  const struct {
    const char* program_files;
    const char* want;
  } cases[] = {
      {"C:\\Program Files", "C:\\Program Files\\ZOKRA\\Tessarin Suite VT"},
      {"d:/Apps", "d:/Apps\\ZOKRA\\Tessarin Suite VT"},
      {"\\\\server\\share", "\\\\server\\share\\ZOKRA\\Tessarin Suite VT"},
      {"", ""},                    // value missing: never the root of the current drive
      {"\\Program Files", ""},     // root of the current drive
      {"Program Files", ""},       // relative to the current folder
      {"C:Program Files", ""},     // relative to drive C's current folder
      {"1:\\x", ""},
      {"\\\\\\x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, tess::InstallDirFor(c.program_files)) << "ProgramFilesDir: " << c.program_files;
    const std::string maker = tess::MakerFolderFor(c.program_files);
    EXPECT_EQ(*c.want == 0, maker.empty()) << "ProgramFilesDir: " << c.program_files;
  }
}

// Only "TRUE" in any letter case gives 1; a trailing space, "1", "FALSE" and an empty setting give
// 0.
TEST(LaunchRules, ShowProgressFlag) {
  const struct {
    const char* setting;
    int want;
  } cases[] = {{"TRUE", 1}, {"true", 1}, {"TrUe", 1}, {"TRUE ", 0}, {"1", 0}, {"", 0}, {"FALSE", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.want, tess::ShowProgressFlag(c.setting)) << "setting: " << c.setting;
}

// Skipping needs both an installed agent and UpdateType exactly "1"; padded and zero-prefixed
// forms do not count.
TEST(LaunchRules, InstalledAgentSkipsTheEngineOnlyForUpdateTypeOne) {
  const struct {
    const char* update_type;
    bool agent_installed;
    bool skips;
  } cases[] = {
      {"1", true, true},   {"1", false, false}, {"1 ", true, false}, {" 1", true, false},
      {"2", true, false},  {"", true, false},   {"01", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("update type \"") + c.update_type + "\", agent " +
                 (c.agent_installed ? "installed" : "absent"));
    EXPECT_EQ(c.skips, tess::InstalledAgentSkipsEngine(c.update_type, c.agent_installed));
  }
}

// The agent is held back only when it depends on the download and the result is 0; results 1 and 2
// both let it run.
TEST(LaunchRules, AgentHeldBackOnlyAfterAFailedDownloadThatItDependsOn) {
  const struct {
    bool needs_download;
    int result;
    bool held_back;
  } cases[] = {{true, 0, true}, {true, 1, false}, {true, 2, false}, {false, 0, false}, {false, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.needs_download ? "depends" : "does not depend") + ", result " +
                 std::to_string(c.result));
    EXPECT_EQ(c.held_back, tess::AgentHeldBack(c.needs_download, c.result));
  }
}

// Letters are upper-cased; a length other than six, or any byte that is not an ASCII letter or
// digit, gives an empty string.
TEST(LaunchKey, SettingMustBeSixLettersOrDigits) {
  const struct {
    const char* setting;
    const char* want;
  } cases[] = {
      {"ABC123", "ABC123"}, {"abc123", "ABC123"}, {"abc12", ""},  {"abc1234", ""},
      {"abc 12", ""},       {"abc-12", ""},       {"", ""},       {"\xC0\xC1\xC2\xC3\xC4\xC5", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, tess::NormalizeLaunchKey(c.setting)) << "setting: " << c.setting;
  // The built-in key must pass through normalization unchanged, so it is already six upper-case
  // letters or digits.
  EXPECT_EQ(6u, std::string(tess::kBuiltInLaunchKey).size());
  EXPECT_EQ(tess::kBuiltInLaunchKey, tess::NormalizeLaunchKey(tess::kBuiltInLaunchKey));
}

}  // namespace
