// The keeper talk as the updater has it, against the keeper double. The
// answers to 5124 and what follows them are tested end to end with the
// updater (updater_test.cpp), a keeper that never answers too.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "companion_probe.h"
#include "debug_capture.h"
#include "keeper.h"

namespace {

using Lines = std::vector<std::string>;

// The assertion requires that no keeper is running, otherwise the rest would talk to a real
// window. With none, asking gives kNoKeeper, closing returns false, and the capture stays empty,
// so this path writes no debug line at all.
TEST(Keeper, NoWindowNoMessage) {
  ASSERT_FALSE(tess::KeeperRunning());
  tess_test::DebugCapture capture;
  EXPECT_EQ(tess::KeeperAnswer::kNoKeeper, tess::AskKeeperToClose());
  EXPECT_FALSE(tess::CloseKeeper());
  EXPECT_TRUE(capture.Lines().empty()) << tess_test::JoinLines(capture.Lines());
}

// The keeper's answer to 5124 decides: only 1 gives kAgreed, a second debug line and a WM_CLOSE; 0
// and -1 both give kRefused and no close. The log records each message the keeper received, with
// the answer it gave.
TEST(Keeper, AnswersDecide) {
  const struct {
    int answer;
    tess::KeeperAnswer want;
    Lines lines;
    Lines calls;
  } cases[] = {
      {1, tess::KeeperAnswer::kAgreed, {"SendMsg Check Status", "Check Status:close"},
       {"TsSentry.exe|5124|1", "TsSentry.exe|WM_CLOSE|"}},
      {0, tess::KeeperAnswer::kRefused, {"SendMsg Check Status"}, {"TsSentry.exe|5124|0"}},
      {-1, tess::KeeperAnswer::kRefused, {"SendMsg Check Status"}, {"TsSentry.exe|5124|-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("keeper answers " + std::to_string(c.answer));
    tess_test::CompanionLog log;
    tess_test::KeeperDouble keeper(c.answer);
    ASSERT_TRUE(keeper.ready());
    tess_test::DebugCapture capture;
    EXPECT_TRUE(tess::KeeperRunning());
    EXPECT_EQ(c.want, tess::AskKeeperToClose());
    EXPECT_EQ(c.lines, capture.Lines()) << tess_test::JoinLines(capture.Lines());
    // Only an agreeing keeper is sent WM_CLOSE, so only then is its exit awaited before the log is
    // compared.
    if (c.want == tess::KeeperAnswer::kAgreed) {
      EXPECT_TRUE(keeper.WaitForExit(10000));
    }
    EXPECT_EQ(c.calls, log.Lines()) << tess_test::JoinLines(log.Lines());
  }
}

// CloseKeeper sends WM_CLOSE directly, without asking 5124 first, and afterwards KeeperRunning
// finds no keeper.
TEST(Keeper, CloseSendsWmClose) {
  tess_test::CompanionLog log;
  tess_test::KeeperDouble keeper(1);
  ASSERT_TRUE(keeper.ready());
  EXPECT_TRUE(tess::CloseKeeper());
  EXPECT_TRUE(keeper.WaitForExit(10000));
  EXPECT_FALSE(tess::KeeperRunning());
  EXPECT_EQ(Lines{"TsSentry.exe|WM_CLOSE|"}, log.Lines()) << tess_test::JoinLines(log.Lines());
}

}  // namespace
