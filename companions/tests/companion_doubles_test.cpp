// The companion doubles record what the tests later assert on, so they are
// checked first: the recorders' arguments and working directory, the
// keeper's answers. The record format itself: call_record_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include "companion_probe.h"
#include "fixtures.h"

using tess_test::CompanionLog;

// Both recorders start with the same arguments and working folder. Each child is waited for before
// the next starts, so the log holds their lines in start order as program, arguments and folder
// joined by '|'.
TEST(RecorderDoubles, RecordArgumentsAndWorkingDirectory) {
  CompanionLog log;
  tess_test::TempDir dir("companion");
  tess_test::ProcessOptions options;
  options.working_dir = dir.path();
  for (const char* program : {"Tswarden.exe", "Tsshortcut.exe"}) {
    tess_test::ChildProcess child;
    ASSERT_TRUE(child.StartRaw(tess_test::BuiltProgram(program), "/K:TEST01 second", options)) << child.error();
    ASSERT_TRUE(child.Wait(30000)) << program;
  }
  const std::vector<std::string> want = {"Tswarden.exe|/K:TEST01 second|" + dir.path(),
                                         "Tsshortcut.exe|/K:TEST01 second|" + dir.path()};
  EXPECT_EQ(want, log.Lines());
}

// For each answer it is told to give, the keeper's TsSentry window must return that value for
// WM_USER + 4100 and exit on WM_CLOSE. Its log line shows the message as 5124 (1024 + 4100), then
// the answer.
TEST(KeeperDouble, AnswersAsToldAndRecordsClose) {
  for (int answer : {1, 0}) {
    CompanionLog log;
    tess_test::KeeperDouble keeper(answer);
    ASSERT_TRUE(keeper.ready()) << "answer " << answer;
    HWND window = FindWindowA("TsSentry", nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(answer, SendMessageA(window, WM_USER + 4100, 0, 0));
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(keeper.WaitForExit(10000));
    EXPECT_FALSE(tess_test::KeeperDouble::WindowPresent());
    const std::vector<std::string> want = {"TsSentry.exe|5124|" + std::to_string(answer),
                                           "TsSentry.exe|WM_CLOSE|"};
    EXPECT_EQ(want, log.Lines()) << "answer " << answer;
  }
}
