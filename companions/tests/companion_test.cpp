// The companion doubles record what the tests later assert on, so they are
// checked first: the record format, the recorders' arguments and working
// directory, the keeper's answers.
#include <gtest/gtest.h>
#include <windows.h>

#include "call_record.h"
#include "companion_probe.h"
#include "fixtures.h"

using tess_companion::ArgumentsOf;
using tess_test::CompanionLog;

TEST(CallRecord, ArgumentsFollowTheProgramName) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"\"C:\\Program Files\\ZOKRA\\Tswarden.exe\" /K:QZ7TSV", "/K:QZ7TSV"},
      {"\"C:\\a b\\Tsshortcut.exe\"", ""},
      {"\"C:\\a b\\Tsshortcut.exe\"   ", ""},
      {"Tswarden.exe /K:ab cd", "/K:ab cd"},
      {"C:\\x\\Tswarden.exe\t \t/a", "/a"},
      {"", ""},
      {"\"unterminated /K:X", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, ArgumentsOf(c.line)) << "command line: " << c.line;
}

TEST(CallRecord, FormatAndParseKeepThreeFields) {
  const tess_companion::CallRecord record{"Tswarden.exe", "/K:a|b\r\nc", "C:\\dir"};
  const std::string line = tess_companion::FormatRecord(record);
  EXPECT_EQ("Tswarden.exe|/K:a?b??c|C:\\dir", line);
  auto parsed = tess_companion::ParseRecords(line + "\r\nbroken line\r\nTsSentry.exe|WM_CLOSE|\r\n");
  ASSERT_EQ(2u, parsed.size());
  EXPECT_EQ("/K:a?b??c", parsed[0].first);
  EXPECT_EQ("TsSentry.exe", parsed[1].program);
  EXPECT_EQ("", parsed[1].second);
}

TEST(RecorderDoubles, RecordArgumentsAndWorkingDirectory) {
  CompanionLog log;
  tess_test::TempDir dir("companion");
  for (const char* program : {"Tswarden.exe", "Tsshortcut.exe"}) {
    const std::string path = tess_test::BuiltProgram(program);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string command = "\"" + path + "\" /K:TEST01 second";
    ASSERT_TRUE(CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               dir.path().c_str(), &startup, &info))
        << program;
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  const std::vector<std::string> want = {"Tswarden.exe|/K:TEST01 second|" + dir.path(),
                                         "Tsshortcut.exe|/K:TEST01 second|" + dir.path()};
  EXPECT_EQ(want, log.Lines());
}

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
