// Tspend.exe [INSTALL_DIR]: carries out the pending moves of tspend.cfg.
// --help tells the exit codes.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_moves.h"
#include "pending_run.h"
#include "run_report.h"

int main(int argc, char** argv) {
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
  const std::string install_dir = line.has_install_dir ? line.install_dir : tspend::ProgramFolder();
  return tspend::RunPendingMoves(install_dir, line.stop_after);
}
