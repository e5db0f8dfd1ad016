// The settings stores' texts: the parameter file's place, a value's profile
// line, and which registry value names belong to the Info record. Builds and
// runs natively too.
#include <gtest/gtest.h>

#include <string>

#include "expected_settings.h"
#include "settings_text.h"

namespace {

using namespace tess::control;

// Both names sit directly under the given folder, joined with one backslash.
TEST(SettingsText, ParameterFilesBesideEachOther) {
  EXPECT_EQ("C:\\Suite\\tssetup.dll", ParameterFilePath("C:\\Suite"));
  EXPECT_EQ("C:\\Suite\\tssetup.ini", ObsoleteParameterFilePath("C:\\Suite"));
}

// Each case expects the text before its first CR or LF, so a leading break gives the empty text,
// while semicolons and equals signs stay in the value.
TEST(SettingsText, ProfileLineEndsAtTheFirstLineBreak) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\r\n[OTHER]", "a"},
      {"a\nb", "a"},
      {"a\rb", "a"},
      {"\nrest", ""},
      {"key=value; more", "key=value; more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(c.want, ProfileLineValue(c.text));
  }
}

TEST(SettingsText, RecordValueNamesInEitherCase) {
  for (const auto& row : tess_test::kExpectedSettings) {
    SCOPED_TRACE(row.value_name);
    EXPECT_TRUE(IsRecordValueName(row.value_name));
    // Lower-cases ASCII letters only, so each table name must still be accepted in either case.
    std::string lower = row.value_name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_TRUE(IsRecordValueName(lower));
  }
  // Near misses must all be refused: a trailing space, a missing or extra letter, the persisted
  // "sURL" name, the empty name and names outside the table.
  const struct {
    const char* name;
  } others[] = {{"LocalURL"}, {"Update"}, {"Type"}, {""}, {"URL "}, {"UR"}, {"URLs"}, {"sURL"}, {"Leftover"}};
  for (const auto& c : others) {
    SCOPED_TRACE(std::string("name \"") + c.name + "\"");
    EXPECT_FALSE(IsRecordValueName(c.name));
  }
}

}  // namespace
