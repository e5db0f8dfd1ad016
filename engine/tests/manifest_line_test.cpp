// Manifest lines: how a line splits into its parts, and which lines are
// skipped because they break the format or name unsafe files.
#include <gtest/gtest.h>

#include "manifest_line.h"

namespace {

// Each row gives a line and the parts the parser should find. In the first row the seven fields
// after the key are a.exe, 0A1B2C3D, 1, x, 0, -, 120. The sixth field, "-", has no column here and
// is not checked, so size comes from the seventh, 120.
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
    // ASSERT rather than EXPECT: a refused line leaves no parts worth comparing, and a refusal
    // stops the remaining rows as well.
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
  // Nineteen characters pass as both key and target, while twenty are refused as key, value and
  // size, so these rows bracket the longest part a line may hold.
  const std::string part19(19, 'p');
  const std::string part20(20, 'p');
  // The 500-character tail is an eighth field, which a shorter line would ignore, so only the
  // whole line's length can refuse it.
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
    // The second call only feeds ManifestLineErrorText, so a mismatch is reported with the
    // returned error in words.
    EXPECT_EQ(c.want, ParseManifestLine(c.text, &line)) << ManifestLineErrorText(ParseManifestLine(c.text, &line));
  }
}

TEST(ManifestLine, NamesThatCouldLeaveTheirFolderAreRefused) {
  const char* const unsafe[] = {
      "",        ".",       "..",        "..\\x.exe", "a\\b.exe", "a/b.exe",  "C:x.exe", "C:\\x.exe",
      "\\x.exe", "/x.exe",  "x.exe.",    "x.exe ",    "x<y",      "x>y",      "x|y",     "x?y",
      "x*y",     "x\"y",    "x\ty",      "NUL",       "nul",      "con.txt",  "COM1",    "lpt9.dll",
      "CONIN$",  "conout$", "aux.cfg.x",
  };
  // Each name is tested alone and then as the target of a line whose other parts match lines
  // accepted elsewhere, so the target is what the parser must refuse.
  for (const char* name : unsafe) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    EXPECT_FALSE(IsPlainFileName(name));
    if (!*name) continue;  // an empty field does not exist: the line lacks one instead
    ManifestLine line;
    EXPECT_EQ(ManifestLineError::kUnsafeTargetName,
              ParseManifestLine(std::string("p.ui=") + name + ",C,1,v,0,-,1", &line));
  }
  // These names sit just beside refused ones. ".." fails but "..x" and "x..y" pass. COM1 fails but
  // COM10 and LPT0 pass. con.txt fails but CONSOLE.dll passes. A space inside a name passes, while
  // a trailing space fails.
  const char* const plain[] = {"Tswarden.exe", "tsman.cfg", "..x", "x..y", "COM10", "CONSOLE.dll", "nul_x",
                               "LPT0", "a b.txt", "$Tswarden.exe"};
  for (const char* name : plain) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    EXPECT_TRUE(IsPlainFileName(name));
  }
  ManifestLine line;
  // The key gets the same check. ".." is refused, and an empty key before "=" counts as unsafe
  // rather than missing, because the line does contain an "=".
  EXPECT_EQ(ManifestLineError::kUnsafePackageName, ParseManifestLine("..=a.exe,C,1,v,0,-,1", &line));
  EXPECT_EQ(ManifestLineError::kUnsafePackageName, ParseManifestLine("=a.exe,C,1,v,0,-,1", &line));
}

}  // namespace
