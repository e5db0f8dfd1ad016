// Manifest lines: how a line splits into its parts, and which lines are
// skipped because they break the format or name unsafe files.
#include <gtest/gtest.h>

#include "manifest_line.h"

namespace {

TEST(ManifestLine, SplitsKeyAndSevenFields) {
  const struct {
    const char* text;
    const char* package;
    const char* target;
    const char* crc;
    const char* dest;
    const char* value;
    const char* category;
    const char* size;
  } cases[] = {
      {"a.ui=a.exe,0A1B2C3D,1,x,0,-,120", "a.ui", "a.exe", "0A1B2C3D", "1", "x", "0", "120"},
      // An empty field does not exist: the fields after it move up.
      {"a.ui=a.exe,,0A1B2C3D,1,x,0,-,120", "a.ui", "a.exe", "0A1B2C3D", "1", "x", "0", "120"},
      {"a.ui=,,a.exe,0A1B2C3D,1,x,0,-,120", "a.ui", "a.exe", "0A1B2C3D", "1", "x", "0", "120"},
      // Text after the seventh field is ignored.
      {"a.ui=a.exe,C,4,v,Language,-,9,extra,more", "a.ui", "a.exe", "C", "4", "v", "Language", "9"},
      // The key ends at the first "="; later ones belong to the fields.
      {"k=t.dll,C=D,2,v=w,USB,-,1", "k", "t.dll", "C=D", "2", "v=w", "USB", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ManifestLine line;
    ASSERT_EQ(ManifestLineError::kNone, ParseManifestLine(c.text, &line));
    EXPECT_EQ(c.package, line.packageName);
    EXPECT_EQ(c.target, line.targetName);
    EXPECT_EQ(c.crc, line.expectedCrc);
    EXPECT_EQ(c.dest, line.destType);
    EXPECT_EQ(c.value, line.value);
    EXPECT_EQ(c.category, line.category);
    EXPECT_EQ(c.size, line.size);
  }
}

TEST(ManifestLine, LinesTheFormatDoesNotAllowAreRefused) {
  const std::string part19(19, 'p');
  const std::string part20(20, 'p');
  const std::string long_line = "a=b,c,1,v,0,-,1," + std::string(500, 'x');  // 516 characters
  const struct {
    std::string text;
    ManifestLineError want;
  } cases[] = {
      {"no equals sign", ManifestLineError::kNoKey},
      {"a.ui=a.exe,C,1,v,0,-", ManifestLineError::kMissingFields},
      {"a.ui=a.exe,,C,1,v,0,,-", ManifestLineError::kMissingFields},  // empty fields shift
      {"a.ui=", ManifestLineError::kMissingFields},
      {part19 + "=" + part19 + ",C,1,v,0,-,1", ManifestLineError::kNone},
      {part20 + "=a.exe,C,1,v,0,-,1", ManifestLineError::kPartTooLong},
      {"a.ui=a.exe,C,1," + part20 + ",0,-,1", ManifestLineError::kPartTooLong},
      {"a.ui=a.exe,C,1,v,0,-," + part20, ManifestLineError::kPartTooLong},
      {long_line, ManifestLineError::kTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ManifestLine line;
    EXPECT_EQ(c.want, ParseManifestLine(c.text, &line)) << ManifestLineErrorText(ParseManifestLine(c.text, &line));
  }
}

TEST(ManifestLine, NamesThatAreNotPlainFileNamesAreRefused) {
  // A few of each kind; the whole rule has its own table (path_rules_test).
  const char* const unsafe[] = {"..", "..\\x.exe", "a/b.exe", "C:x.exe", "x?y", "x.exe.", "nul.txt", "COM1"};
  for (const char* name : unsafe) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    ManifestLine line;
    EXPECT_EQ(ManifestLineError::kUnsafeTargetName,
              ParseManifestLine(std::string("p.ui=") + name + ",C,1,v,0,-,1", &line));
  }
  ManifestLine line;
  EXPECT_EQ(ManifestLineError::kUnsafePackageName, ParseManifestLine("..=a.exe,C,1,v,0,-,1", &line));
  EXPECT_EQ(ManifestLineError::kUnsafePackageName, ParseManifestLine("=a.exe,C,1,v,0,-,1", &line));
  // An empty target name cannot occur: the empty field does not exist, so the
  // line lacks its seventh field instead.
  EXPECT_EQ(ManifestLineError::kMissingFields, ParseManifestLine("p.ui=,C,1,v,0,-,1", &line));
}

TEST(ManifestLine, PackagesThatAreNotUrlSafeAreRefused) {
  // The package is appended to "<source URL>/PACK/"; the target never is.
  const struct {
    const char* text;
    ManifestLineError want;
  } cases[] = {
      {"%2e%2e%2f%2e%2e%2fx=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"%2e%2e%2fx=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a#b.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a;b.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a b.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a\xE9.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a\xC3\xA9.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kUrlUnsafePackageName},
      {"a.ui=a #1;%.exe,C,1,v,0,-,1", ManifestLineError::kNone},
      {"a-1_(x)~@$.ui=a.exe,C,1,v,0,-,1", ManifestLineError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ManifestLine line;
    const ManifestLineError got = ParseManifestLine(c.text, &line);
    EXPECT_EQ(c.want, got) << ManifestLineErrorText(got);
  }
}

}  // namespace
