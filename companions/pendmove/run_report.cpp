/*
 * Turns the outcome of each record into three things: whether it leaves the list, the line
 * reported for it, and one exit code for the whole run. RemovesRecord and ExitCodeFor agree on the
 * two kept outcomes: a kept record stays in the list, and it ends the run with kExitSomeKept
 * unless something ranks higher.
 */
#include "run_report.h"

#include <algorithm>
#include <initializer_list>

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
  // Example: section "3" with kKeptFailed and detail "move failed (error 5)" gives "[3] kept: move
  // failed (error 5): " followed by FROM, " -> " and TO.
  return "[" + record.section + "] " + what + ": " + record.from + " -> " + record.to;
}

ExitCode ExitCodeFor(const std::vector<Outcome>& outcomes, bool list_unusable) {
  // True when any outcome of the run is one of `these`. An empty run matches nothing, so it ends
  // as kExitDone unless the list is unusable.
  const auto any = [&](std::initializer_list<Outcome> these) {
    return std::any_of(outcomes.begin(), outcomes.end(), [&](Outcome o) {
      return std::find(these.begin(), these.end(), o) != these.end();
    });
  };
  // The tests run in rank order, so the first that matches wins.
  if (list_unusable) return kExitListUnusable;
  if (any({Outcome::kRefused})) return kExitSomeRefused;
  if (any({Outcome::kKeptInUse, Outcome::kKeptFailed})) return kExitSomeKept;
  return kExitDone;
}

}  // namespace tspend
