#include "run_report.h"

#include <algorithm>

namespace tspend {

bool RemovesRecord(Outcome outcome) { return outcome != Outcome::kKeptInUse && outcome != Outcome::kKeptFailed; }

std::string ReportLine(const PendingRecord& record, Outcome outcome, const std::string& detail) {
  std::string what;
  switch (outcome) {
    case Outcome::kMoved: what = "moved"; break;
    case Outcome::kAlreadyInPlace: what = "already in place"; break;
    case Outcome::kKeptInUse: what = "kept: in use"; break;
    case Outcome::kKeptFailed: what = "kept: " + detail; break;
    case Outcome::kRefused: what = "refused: " + detail; break;
    case Outcome::kDropped: what = "dropped: nothing staged"; break;
  }
  return "[" + record.section + "] " + what + ": " + record.from + " -> " + record.to;
}

ExitCode ExitCodeFor(const std::vector<Outcome>& outcomes, bool list_unusable) {
  const auto any = [&](Outcome a, Outcome b) {
    return std::any_of(outcomes.begin(), outcomes.end(), [&](Outcome o) { return o == a || o == b; });
  };
  if (list_unusable) return kExitListUnusable;
  if (any(Outcome::kRefused, Outcome::kRefused)) return kExitSomeRefused;
  if (any(Outcome::kKeptInUse, Outcome::kKeptFailed)) return kExitSomeKept;
  return kExitDone;
}

}  // namespace tspend
