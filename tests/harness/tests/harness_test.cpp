/*
 * Checks three harness helpers on their own. DebugCapture collects the lines tess::DebugLine
 * writes, in order, and Clear empties it. The registry text helpers write REG_SZ values with and
 * without a terminator and read them back. TempDir deletes its folder and everything in it when it
 * goes out of scope.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "debug_capture.h"
#include "debug_output.h"
#include "fixtures.h"
#include "registry_text.h"

using tess_test::DebugCapture;

TEST(DebugCapture, SeesOwnLinesInOrder) {
  DebugCapture capture;
  tess::DebugLine("[QTESS] first");
  tess::DebugLine(std::string("[QTESS] second"));
  auto lines = capture.Lines();
  ASSERT_EQ(2u, lines.size()) << tess_test::JoinLines(lines);
  EXPECT_EQ("[QTESS] first", lines[0]);
  EXPECT_EQ("[QTESS] second", lines[1]);
  capture.Clear();
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(RegistryText, WritesWithoutTerminatorAndReadsBack) {
  const char* key = "Software\\TessHarnessTest";
  // Removes any key left from an earlier run, so only the values written below exist.
  tess_test::DeleteKeyTree(HKEY_CURRENT_USER, key);
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, key, "Plain", "abc"));
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, key, "Zero", "abc", true));
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, key, "Empty", ""));
  // Windows NT (and Wine after it) adds the missing terminator itself when the
  // byte after the counted text is a zero, so a text written without its zero
  // reads back with one; an empty text stays a value of zero bytes.
  const struct { const char* name; size_t bytes; } cases[] = {{"Plain", 4}, {"Zero", 4}, {"Empty", 0}};
  for (auto& c : cases) {
    std::string raw;
    DWORD type = 0;
    ASSERT_TRUE(tess_test::ReadRawValue(HKEY_CURRENT_USER, key, c.name, &raw, &type)) << c.name;
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type) << c.name;
    EXPECT_EQ(c.bytes, raw.size()) << c.name;
  }
  EXPECT_EQ("abc", tess::RegText(HKEY_CURRENT_USER, key, "Plain"));
  EXPECT_EQ("abc", tess::RegText(HKEY_CURRENT_USER, key, "Zero"));
  std::string value = "stale";
  // A missing value returns false and still overwrites the output with an empty text, so the
  // "stale" value never survives.
  EXPECT_FALSE(tess::ReadRegText(HKEY_CURRENT_USER, key, "Missing", &value));
  EXPECT_EQ("", value);
  // Writing 700 characters succeeds, but ReadRegText rejects a value of that length and returns
  // false.
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, key, "Long", std::string(700, 'x')));
  EXPECT_FALSE(tess::ReadRegText(HKEY_CURRENT_USER, key, "Long", &value));
  EXPECT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, key));
}

TEST(TempDir, RemovesItselfWithContents) {
  std::string path;
  {
    tess_test::TempDir dir;
    path = dir.path();
    CreateDirectoryA(dir.Join("sub").c_str(), nullptr);
    ASSERT_TRUE(tess_test::WriteFileBytes(dir.Join("sub\\f.txt"), "x"));
  }
  // After the TempDir leaves scope, the folder with its subfolder and file is gone, so reading its
  // attributes fails.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}
