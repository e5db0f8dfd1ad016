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

// Argument text kept from a command line: a quoted program path ends at its closing quote, and an
// unquoted one at the first space or tab. The blanks after the program are skipped and inner ones
// are kept. An empty line or an unclosed quote gives empty arguments.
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
  // The '|' and the CR LF in the arguments each come back as one '?' per byte, so the record stays
  // one line of three '|'-separated fields.
  EXPECT_EQ("Tswarden.exe|/K:a?b??c|C:\\dir", line);
  // The line without separators is skipped, so only the first and last records are returned.
  auto parsed = tess_companion::ParseRecords(line + "\r\nbroken line\r\nTsSentry.exe|WM_CLOSE|\r\n");
  ASSERT_EQ(2u, parsed.size());
  EXPECT_EQ("/K:a?b??c", parsed[0].first);
  EXPECT_EQ("TsSentry.exe", parsed[1].program);
  EXPECT_EQ("", parsed[1].second);
}

TEST(RecorderDoubles, RecordArgumentsAndWorkingDirectory) {
  CompanionLog log;
  tess_test::TempDir dir("companion");
  tess_test::ProcessOptions options;
  options.working_dir = dir.path();
  for (const char* program : {"Tswarden.exe", "Tsshortcut.exe"}) {
    tess_test::ChildProcess child;
    ASSERT_TRUE(child.StartRaw(tess_test::BuiltProgram(program), "/K:TEST01 second", options)) << child.error();
    // Waiting before the next start keeps the log lines in start order.
    ASSERT_TRUE(child.Wait(30000)) << program;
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
    // WM_USER is 1024, so the keeper receives 5124, the number its log line records before the
    // answer.
    EXPECT_EQ(answer, SendMessageA(window, WM_USER + 4100, 0, 0));
    SendMessageA(window, WM_CLOSE, 0, 0);
    // SendMessageA returns once the keeper has handled WM_CLOSE, but its process may still be
    // ending, hence the timed wait.
    EXPECT_TRUE(keeper.WaitForExit(10000));
    EXPECT_FALSE(tess_test::KeeperDouble::WindowPresent());
    const std::vector<std::string> want = {"TsSentry.exe|5124|" + std::to_string(answer),
                                           "TsSentry.exe|WM_CLOSE|"};
    EXPECT_EQ(want, log.Lines()) << "answer " << answer;
  }
}
