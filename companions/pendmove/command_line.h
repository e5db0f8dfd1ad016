// Tspend.exe's command line: [INSTALL_DIR], --help, --version and the test-only
// --stop-after N and --hold-before-move NAME. No Windows API.
#pragma once
#include <string>
#include <vector>

namespace tspend {

// The exit code of a run ended by --stop-after: no ordinary run returns it.
constexpr int kExitStoppedForTest = 99;

struct CommandLine {
  bool help = false;
  bool version = false;
  bool has_install_dir = false;
  std::string install_dir;      // when has_install_dir; never empty
  unsigned long stop_after = 0;  // 0: run to the end
  std::string hold_name;         // not empty: hold before the first move (--hold-before-move)
  std::string error;             // not empty: bad usage, says what is wrong
};

// `args` without the program's own name. At most one INSTALL_DIR (not
// empty, not starting with "-"); "--help", "-h" or "/?" asks for the help
// text whatever else is given; "--version" asks for the version line (help wins
// when both are given); "--stop-after" takes a decimal count from 1;
// "--hold-before-move" takes an event name of letters, digits, "-" and "_".
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The --help text: usage, what the program does and refuses, exit codes.
const char* HelpText();

}  // namespace tspend
