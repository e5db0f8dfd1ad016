// Tspend.exe's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Each row holds some arguments and what ParseCommandLine must make of them. An error must match
// its full text. Rows with an error check nothing else, because the other fields of a refused line
// are never compared.
TEST(ParseCommandLine, Table) {
  // The single message for every bad --hold-before-move: no name, an empty name, one with a
  // backslash (so "Global\\x" too) or a dot, or one 65 characters long.
  const char* const kBadHold = "--hold-before-move needs a name of letters, digits, \"-\" and \"_\"";
  const struct {
    std::vector<std::string> args;
    bool help;
    bool version;
    // A row that gives no directory also checks that none was reported.
    const char* install_dir;  // nullptr: none given
    unsigned long stop_after;
    // Empty when no hold name is given.
    const char* hold_name;
    // Empty when the arguments are accepted.
    const char* error;
  } cases[] = {
      {{}, false, false, nullptr, 0, "", ""},
      {{"C:\\Program Files\\T"}, false, false, "C:\\Program Files\\T", 0, "", ""},
      {{"rel"}, false, false, "rel", 0, "", ""},
      {{"--help"}, true, false, nullptr, 0, "", ""},
      {{"/?"}, true, false, nullptr, 0, "", ""},
      {{"-h", "C:\\x"}, true, false, "C:\\x", 0, "", ""},
      {{"C:\\x", "--stop-after", "2"}, false, false, "C:\\x", 2, "", ""},
      {{"--stop-after", "1"}, false, false, nullptr, 1, "", ""},
      {{"--stop-after"}, false, false, nullptr, 0, "", "--stop-after needs a count from 1"},
      {{"--stop-after", "0"}, false, false, nullptr, 0, "", "--stop-after needs a count from 1"},
      {{"--stop-after", "x"}, false, false, nullptr, 0, "", "--stop-after needs a count from 1"},
      {{"--stop-after", "-1"}, false, false, nullptr, 0, "", "--stop-after needs a count from 1"},
      {{"C:\\x", "C:\\y"}, false, false, "C:\\x", 0, "", "more than one install directory"},
      {{""}, false, false, nullptr, 0, "", "the install directory is empty"},
      {{"--force"}, false, false, nullptr, 0, "", "unknown option --force"},
      {{"C:\\x", "--hold-before-move", "tspend-hold_7"}, false, false, "C:\\x", 0, "tspend-hold_7", ""},
      {{"--hold-before-move"}, false, false, nullptr, 0, "", kBadHold},
      {{"--hold-before-move", ""}, false, false, nullptr, 0, "", kBadHold},
      {{"--hold-before-move", "a\\b"}, false, false, nullptr, 0, "", kBadHold},
      {{"--hold-before-move", "Global\\x"}, false, false, nullptr, 0, "", kBadHold},
      {{"--hold-before-move", "a.b"}, false, false, nullptr, 0, "", kBadHold},
      {{"--hold-before-move", std::string(65, 'a')}, false, false, nullptr, 0, "", kBadHold},
      {{"--version"}, false, true, nullptr, 0, "", ""},
      {{"C:\\x", "--version"}, false, true, "C:\\x", 0, "", ""},
      {{"--version", "--help"}, true, true, nullptr, 0, "", ""},
      {{"--Version"}, false, false, nullptr, 0, "", "unknown option --Version"},
  };
  // Options are matched by their exact case ("--Version" is unknown). Help and version can be set
  // together, and "-h" keeps a directory given after it.
  for (const auto& c : cases) {
    std::string row;
    for (const std::string& a : c.args) row += "\"" + a + "\" ";
    // Each argument is quoted in the trace, so an empty argument shows as "" when a row fails.
    SCOPED_TRACE("args " + row);
    const tspend::CommandLine line = tspend::ParseCommandLine(c.args);
    EXPECT_EQ(c.error, line.error);
    // A refused line is checked no further.
    if (!line.error.empty()) continue;
    EXPECT_EQ(c.help, line.help);
    EXPECT_EQ(c.version, line.version);
    // has_install_dir is checked on its own. install_dir is then compared only when a row names
    // one, so an unset directory's contents do not matter.
    EXPECT_EQ(c.install_dir != nullptr, line.has_install_dir);
    if (c.install_dir) {
      EXPECT_EQ(c.install_dir, line.install_dir);
    }
    EXPECT_EQ(c.stop_after, line.stop_after);
    EXPECT_EQ(c.hold_name, line.hold_name);
  }
}

// Checks that the help starts with the usage line (find returns 0) and holds a line for each of
// the four exit codes and for both test options. Each piece ending in "\n" must match as a whole
// line.
TEST(HelpText, NamesUsageAndEveryExitCode) {
  const std::string help = tspend::HelpText();
  EXPECT_EQ(0u, help.find("Usage: Tspend.exe [INSTALL_DIR]\n"));
  for (const char* line : {"  0  every record done, or no list\n", "  1  some records kept for a later run\n",
                           "  2  some records refused\n", "  3  bad usage, or the list cannot be read or rewritten\n",
                           "  --stop-after N  for tests only", "  --hold-before-move NAME\n"})
    EXPECT_NE(std::string::npos, help.find(line)) << line;
}

}  // namespace
