// Tspend.exe [INSTALL_DIR]: carries out the pending moves of tspend.cfg.
// --help tells the exit codes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_moves.h"
#include "library_search.h"
#include "pending_run.h"
#include "run_report.h"
#include "tess_version.h"

int main(int argc, char** argv) {
  // Libraries loaded later by name (by the C runtime or the system on this
  // program's behalf) come from the system directory only: the list's folder
  // may be writable by others.
  tess::RestrictLibrarySearch();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tspend::CommandLine line = tspend::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "Tspend: %s (Tspend.exe --help tells the usage)\n", line.error.c_str());
    return tspend::kExitListUnusable;
  }
  if (line.help) {
    std::fputs(tspend::HelpText(), stdout);
    return tspend::kExitDone;
  }
  if (line.version) {
    std::printf("Tspend %s\n", TESS_VERSION_TEXT);
    return tspend::kExitDone;
  }
  const std::string install_dir = line.has_install_dir ? line.install_dir : tspend::ProgramFolder();
  return tspend::RunPendingMoves(install_dir, line.stop_after, line.hold_name);
}
