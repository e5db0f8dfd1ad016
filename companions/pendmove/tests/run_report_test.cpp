// What a run says per record and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_report.h"

namespace {

using tspend::Outcome;

TEST(ReportLine, OneLinePerOutcome) {
  tspend::PendingRecord record;
  record.section = "7";
  record.from = "C:\\I\\$a.dll";
  record.to = "C:\\I\\a.dll";
  const struct {
    Outcome outcome;
    const char* detail;
    const char* line;
    bool removes;
  } cases[] = {
      {Outcome::kMoved, "", "[7] moved: C:\\I\\$a.dll -> C:\\I\\a.dll", true},
      {Outcome::kAlreadyInPlace, "", "[7] already in place: C:\\I\\$a.dll -> C:\\I\\a.dll", true},
      {Outcome::kKeptInUse, "", "[7] kept: in use: C:\\I\\$a.dll -> C:\\I\\a.dll", false},
      {Outcome::kKeptFailed, "move failed (error 112)",
       "[7] kept: move failed (error 112): C:\\I\\$a.dll -> C:\\I\\a.dll", false},
      {Outcome::kRefused, "no TO", "[7] refused: no TO: C:\\I\\$a.dll -> C:\\I\\a.dll", true},
      {Outcome::kDropped, "", "[7] dropped: nothing staged: C:\\I\\$a.dll -> C:\\I\\a.dll", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, tspend::ReportLine(record, c.outcome, c.detail));
    EXPECT_EQ(c.removes, tspend::RemovesRecord(c.outcome));
  }
}

TEST(ExitCodeFor, TheWorstOutcomeDecides) {
  const struct {
    std::vector<Outcome> outcomes;
    bool list_unusable;
    int code;
  } cases[] = {
      {{}, false, 0},
      {{Outcome::kMoved, Outcome::kAlreadyInPlace, Outcome::kDropped}, false, 0},
      {{Outcome::kMoved, Outcome::kKeptInUse}, false, 1},
      {{Outcome::kKeptFailed, Outcome::kMoved}, false, 1},
      {{Outcome::kKeptInUse, Outcome::kRefused, Outcome::kMoved}, false, 2},
      {{Outcome::kRefused}, false, 2},
      {{Outcome::kMoved}, true, 3},
      {{Outcome::kRefused, Outcome::kKeptInUse}, true, 3},
      {{}, true, 3},
  };
  for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(cases[i].code, tspend::ExitCodeFor(cases[i].outcomes, cases[i].list_unusable));
  }
}

}  // namespace
