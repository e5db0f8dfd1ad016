// The companions' call record: the line format and the command-line split.
// No Windows API: builds and runs natively too.
#include <gtest/gtest.h>

#include "call_record.h"

using tess_companion::ArgumentsOf;

// Each case pairs a full command line with the argument text the record must keep. A quoted
// program path ends at its closing quote, and an unquoted one ends at the first blank. The spaces
// and tabs after the program are dropped, while inner ones stay. An unclosed quote gives nothing.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("command line: ") + c.line);
    EXPECT_EQ(c.want, ArgumentsOf(c.line));
  }
}

TEST(CallRecord, FormatAndParseKeepThreeFields) {
  const tess_companion::CallRecord record{"Tswarden.exe", "/K:a|b\r\nc", "C:\\dir"};
  const std::string line = tess_companion::FormatRecord(record);
  EXPECT_EQ("Tswarden.exe|/K:a?b??c|C:\\dir", line);
  // The middle line has no field separators and is expected to be skipped, so only two records
  // come back.
  auto parsed = tess_companion::ParseRecords(line + "\r\nbroken line\r\nTsSentry.exe|WM_CLOSE|\r\n");
  ASSERT_EQ(2u, parsed.size());
  EXPECT_EQ("/K:a?b??c", parsed[0].first);
  EXPECT_EQ("TsSentry.exe", parsed[1].program);
  EXPECT_EQ("", parsed[1].second);
}
