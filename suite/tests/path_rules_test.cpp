// Path rules: which paths are absolute, which names are plain file names.
#include <gtest/gtest.h>

#include <string>

#include "path_rules.h"

namespace {

// Absolute means a drive letter, a colon and a slash of either kind, or two slashes followed by a
// server name. A bare drive, a drive-relative or root-relative path, a third leading slash, a
// digit in place of the drive letter and two slashes with nothing after them are all refused.
TEST(PathRules, OnlyPathsNamingTheirDriveOrShareAreAbsolute) {
  const struct {
    const char* path;
    bool absolute;
  } cases[] = {
      {"C:\\Program Files", true}, {"c:/Apps", true},      {"Z:\\", true},
      {"\\\\server\\share", true}, {"//server/share", true}, {"", false},
      {"C:", false},               {"C:folder", false},     {"\\folder", false},
      {"folder\\sub", false},      {"\\\\\\x", false},       {"1:\\x", false},
      {"\\\\", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.absolute, tess::IsAbsoluteWindowsPath(c.path));
  }
}

// A plain name contains no separator, colon, wildcard or control character, does not end in a dot
// or space, is not "." or "..", and is not a device name, whatever its case or extension. Names
// that merely begin with one, such as COM10 or CONSOLE.dll, stay plain, as do names that only
// contain two dots.
TEST(PathRules, PlainFileNamesCannotLeaveTheirFolderOrNameADevice) {
  const char* const unsafe[] = {
      "",        ".",       "..",        "..\\x.exe", "a\\b.exe", "a/b.exe",  "C:x.exe", "C:\\x.exe",
      "\\x.exe", "/x.exe",  "x.exe.",    "x.exe ",    "x<y",      "x>y",      "x|y",     "x?y",
      "x*y",     "x\"y",    "x\ty",      "NUL",       "nul",      "con.txt",  "COM1",    "lpt9.dll",
      "CONIN$",  "conout$", "aux.cfg.x", "LPT0",    "nul .txt", "COM\xB9", "clock$",
  };
  for (const char* name : unsafe) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    EXPECT_FALSE(tess::IsPlainFileName(name));
  }
  const char* const plain[] = {"Tswarden.exe", "tsman.cfg", "..x", "x..y", "COM10", "CONSOLE.dll", "nul_x",
                               "LPTX", "a b.txt", "$Tswarden.exe"};
  for (const char* name : plain) {
    SCOPED_TRACE(std::string("name: [") + name + "]");
    EXPECT_TRUE(tess::IsPlainFileName(name));
  }
}

}  // namespace
