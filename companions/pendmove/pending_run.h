// One run of the pending-move program over INSTALL_DIR\tspend.cfg.
#pragma once
#include <string>

namespace tspend {

// Carries out the list in `install_dir` (relative paths are taken from the
// current folder): each record checked (move_rules.h), carried out, reported
// on standard output (run_report.h), and taken out of the list on disk at
// once unless it is kept; the list is deleted when nothing is left. "no
// pending moves" when there is no list. Problems with the list itself go to
// standard error. Returns the exit code of run_report.h.
//
// `stop_after` > 0 is for tests: the process ends with kExitStoppedForTest
// right after that many successful moves, before the last one's record is
// taken out, as a crash at that moment would leave it. `hold_name` not empty
// is for tests too: the first record to move is held between its checks and
// its move (command_line.h, --hold-before-move).
int RunPendingMoves(const std::string& install_dir, unsigned long stop_after, std::string hold_name);

}  // namespace tspend
