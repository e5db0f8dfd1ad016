// What happened to each record of a run, the line that says so on standard
// output, and the program's exit code. No Windows API.
#pragma once
#include <string>
#include <vector>

#include "pending_list.h"

namespace tspend {

enum class Outcome {
  kMoved,           // the "$" file now has its final name
  kAlreadyInPlace,  // TO is FROM and the "$" file is there
  kKeptInUse,       // the target (or the "$" file) is in use: tried again next run
  kKeptFailed,      // the move failed for another reason: tried again next run
  kRefused,         // the record breaks a rule; its "$" file is left alone
  kDropped,         // no "$" file to move (an older run's record, or gone)
};

// Whether the record leaves the list after this outcome: every outcome but
// the two "kept" ones (a refused record can never become valid).
bool RemovesRecord(Outcome outcome);

// "[<section>] <what happened>: <FROM> -> <TO>", where what happened is one
// of "moved", "already in place", "kept: in use", "kept: <detail>",
// "refused: <detail>", "dropped: nothing staged".
std::string ReportLine(const PendingRecord& record, Outcome outcome, const std::string& detail);

enum ExitCode {
  kExitDone = 0,          // every record done (moved, in place or dropped), or no list
  kExitSomeKept = 1,      // some records stay in the list for a later run
  kExitSomeRefused = 2,   // some records were refused (and removed)
  kExitListUnusable = 3,  // bad usage, or the list cannot be read or rewritten
};

// The worst of the outcomes: an unusable list, then a refusal, then a kept
// record; kExitDone when none of these happened.
ExitCode ExitCodeFor(const std::vector<Outcome>& outcomes, bool list_unusable);

}  // namespace tspend
