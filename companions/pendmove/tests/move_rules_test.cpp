// The refusal rules over the record's text: every rule breaks a record on its
// own, and the engine's own records (ordinary, fixed-name, "USB", Windows
// and system directory) pass.
#include <gtest/gtest.h>

#include <string>

#include "move_rules.h"

namespace {

using tspend::AllowedFolders;
using tspend::CheckRecord;
using tspend::PendingRecord;
using tspend::Verdict;

// The allowed folders, install directory first, then the Windows and system directories, each
// without a trailing backslash. Rules compare a record's folder against these.
const AllowedFolders kFolders{"C:\\Program Files\\Tessarin Suite VT", "C:\\WINDOWS", "C:\\WINDOWS\\system32"};
// A macro, so string literals can be joined to it at compile time, as in INSTALL "\\$a.dll".
#define INSTALL "C:\\Program Files\\Tessarin Suite VT"

// Builds a record with exactly one FROM and one TO key, so only the paths and section name are
// judged. The section name goes through MoveNumber, as in the list, so "01" gives an unnumbered
// record.
PendingRecord Record(const std::string& from, const std::string& to, const std::string& section = "1") {
  PendingRecord r;
  r.section = section;
  r.numbered = tspend::MoveNumber(section, &r.number);
  r.from = from;
  r.to = to;
  r.from_keys = 1;
  r.to_keys = 1;
  return r;
}

// Only the first three rows are accepted. Each other row breaks one rule: an empty part, "." or
// "..", a trailing dot or blank, a wildcard, a stream, a device name (with or without an
// extension), a forward slash, a drive-relative or rooted-only form, a "\\\\?\\" or "\\\\.\\"
// prefix, a quote or a tab.
TEST(PlainAbsolutePath, OnlyPathsThatAreTheirOwnFullPath) {
  const struct {
    const char* path;
    bool plain;
  } cases[] = {
      {"C:\\a", true},
      {"c:\\Program Files\\Tessarin Suite VT\\$a.dll", true},
      {"\\\\server\\share\\$a.dll", true},
      {"C:\\", false},                  // a folder, no file
      {"C:\\a\\", false},               // empty last part
      {"C:\\a\\\\b", false},            // empty part
      {"C:\\a\\..\\b", false},
      {"C:\\a\\.\\b", false},
      {"C:\\..", false},
      {"C:\\a\\b.", false},             // Windows drops the dot: another file
      {"C:\\a\\b ", false},
      {"C:\\a\\*.dll", false},
      {"C:\\a\\b?.dll", false},
      {"C:\\a\\b.dll:stream", false},
      {"C:\\a\\b.dll::$DATA", false},
      {"C:\\a\\NUL", false},
      {"C:\\a\\com1.txt", false},
      {"C:\\a\\CONOUT$", false},
      {"C:/a/b", false},
      {"C:\\a/b", false},
      {"C:a\\b", false},
      {"\\a\\b", false},
      {"a\\b", false},
      {"$a.dll", false},
      {"", false},
      {"\\\\?\\C:\\a", false},
      {"\\\\.\\C:\\a", false},
      {"\\\\server\\..\\a", false},
      {"C:\\a\\b\"c", false},
      {"C:\\a\\b\tc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("path \"") + c.path + "\"");
    EXPECT_EQ(c.plain, tspend::IsPlainAbsolutePath(c.path));
  }
  // Built with an explicit length of 6, so the NUL stays inside the std::string instead of ending
  // the literal.
  EXPECT_FALSE(tspend::IsPlainAbsolutePath(std::string("C:\\a\0b", 6))) << "a NUL would cut the path short";
}

// Only ASCII letters fold case, and a byte right after one of 0x80 or above must match exactly.
// "[" and "{" differ by the same 0x20 as a letter's two cases, yet are no letters.
TEST(SameFolderText, AsciiCaseOnlyAndNeverAfterAHighByte) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Windows", "C:\\Windows", true},
      {"C:\\Windows", "c:\\WINDOWS", true},
      {"C:\\Windows", "C:\\Windows\\", false},
      {"C:\\Windows", "C:\\Windowz", false},
      {"C:\\Win[ows", "C:\\Win{ows", false},  // 0x5B and 0x7B are no letters
      {"C:\\Win@ows", "C:\\Win`ows", false},
      {"C:\\\xC3\x84", "C:\\\xC3\xA4", false},  // other letters may be missed, never confused
      // In a double-byte code page 0xB0 0x41 and 0xB0 0x61 are two different
      // characters: a letter after a high byte must match exactly.
      {"C:\\\xB0\x41", "C:\\\xB0\x61", false},
      {"C:\\\xB0\x41" "b", "C:\\\xB0\x41" "B", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + "\"");
    EXPECT_EQ(c.same, tspend::SameFolderText(c.a, c.b));
    // Each pair is also checked the other way round, so the comparison must not depend on argument
    // order.
    EXPECT_EQ(c.same, tspend::SameFolderText(c.b, c.a));
  }
}

// FolderOf gives "C:" for a file in a drive root, and WithoutTrailingBackslash turns "C:\\" into
// the same "C:", so a root folder from either source compares equal.
TEST(FolderText, SplitAndTrailingBackslash) {
  EXPECT_EQ("C:\\a", tspend::FolderOf("C:\\a\\$b"));
  EXPECT_EQ("$b", tspend::NameOf("C:\\a\\$b"));
  EXPECT_EQ("C:", tspend::FolderOf("C:\\$b"));
  EXPECT_EQ("C:", tspend::WithoutTrailingBackslash("C:\\"));
  EXPECT_EQ("C:\\Windows", tspend::WithoutTrailingBackslash("C:\\Windows"));
  EXPECT_EQ("C:\\Windows", tspend::WithoutTrailingBackslash("C:\\Windows\\"));
}

// Records as the engine writes them. A "$" file is renamed to its name without the first "$", so
// "$$a.dll" becomes "$a.dll". A file that keeps its "$" name has TO equal to FROM and gets
// kSelfMove. The folder may differ from the allowed one in ASCII case.
TEST(CheckRecord, TheEnginesRecordsPass) {
  const struct {
    const char* from;
    const char* to;
    Verdict verdict;
  } cases[] = {
      {INSTALL "\\$Tswarden.exe", INSTALL "\\Tswarden.exe", Verdict::kMove},
      {INSTALL "\\$tsmsg.txt", INSTALL "\\tsmsg.txt", Verdict::kMove},                   // fixed name
      {"C:\\WINDOWS\\system32\\$tsadvis.ini", "C:\\WINDOWS\\system32\\tsadvis.ini", Verdict::kMove},
      {"C:\\WINDOWS\\$a.dll", "C:\\WINDOWS\\a.dll", Verdict::kMove},
      {INSTALL "\\$usbguard.sys", INSTALL "\\$usbguard.sys", Verdict::kSelfMove},       // "USB"
      {"C:\\WINDOWS\\$usb.sys", "C:\\WINDOWS\\$usb.sys", Verdict::kSelfMove},
      {"c:\\program files\\TESSARIN SUITE VT\\$a.dll", "C:\\Program Files\\Tessarin Suite VT\\a.dll",
       Verdict::kMove},
      {INSTALL "\\$$a.dll", INSTALL "\\$a.dll", Verdict::kMove},
      {INSTALL "\\$a", INSTALL "\\a", Verdict::kMove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const tspend::RecordCheck check = CheckRecord(Record(c.from, c.to), kFolders);
    // check.reason is printed on failure, so a record refused by mistake shows which rule caught
    // it.
    EXPECT_EQ(c.verdict, check.verdict) << check.reason;
  }
}

// Each row must give its exact reason. The folder compares without case but the name does not, so
// "A.dll" and "$A.dll" are refused for "$a.dll". A lone "$" is no "$" file. Only the three folders
// themselves are allowed: a subfolder, a parent, a Windows subfolder, a drive root, another drive
// and a share are all refused. Where a row breaks two rules, as "\\$NUL" to "\\NUL" does, the
// reason shows which rule is checked first.
TEST(CheckRecord, EachRuleRefusesOnItsOwn) {
  const struct {
    const char* section;
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
      {"abc", INSTALL "\\$a.dll", INSTALL "\\a.dll", "section name is not a move number"},
      {"01", INSTALL "\\$a.dll", INSTALL "\\a.dll", "section name is not a move number"},
      {"1", INSTALL "\\a.dll", INSTALL "\\b.dll", "FROM is not a \"$\" file"},
      {"1", INSTALL "\\$", INSTALL "\\$", "FROM is not a \"$\" file"},
      {"1", INSTALL "\\a.dll", INSTALL "\\a.dll", "FROM is not a \"$\" file"},
      {"1", INSTALL "\\$a.dll", INSTALL "\\b.dll", "TO is not FROM's name without the \"$\""},
      {"1", INSTALL "\\$a.dll", INSTALL "\\A.dll", "TO is not FROM's name without the \"$\""},
      {"1", INSTALL "\\$a.dll", INSTALL "\\$A.dll", "TO is not FROM's name without the \"$\""},
      {"1", INSTALL "\\$a.dll", INSTALL "\\a.dll.bak", "TO is not FROM's name without the \"$\""},
      {"1", INSTALL "\\$a.dll", "C:\\WINDOWS\\a.dll", "FROM and TO are in different folders"},
      {"1", INSTALL "\\$a.dll", INSTALL "\\sub\\a.dll", "FROM and TO are in different folders"},
      {"1", INSTALL "\\sub\\..\\$a.dll", INSTALL "\\a.dll", "FROM is not a plain absolute path"},
      {"1", INSTALL "\\$a.dll", INSTALL "\\sub\\..\\a.dll", "TO is not a plain absolute path"},
      {"1", INSTALL "\\.\\$a.dll", INSTALL "\\.\\a.dll", "FROM is not a plain absolute path"},
      {"1", INSTALL "\\$*.dll", INSTALL "\\*.dll", "FROM is not a plain absolute path"},
      {"1", INSTALL "\\$a.dll:x", INSTALL "\\a.dll:x", "FROM is not a plain absolute path"},
      {"1", INSTALL "\\$NUL", INSTALL "\\NUL", "TO is not a plain absolute path"},
      {"1", INSTALL "\\$a.dll", INSTALL "\\a.dll.", "TO is not a plain absolute path"},
      {"1", "$a.dll", "a.dll", "FROM is not a plain absolute path"},
      {"1", "", INSTALL "\\a.dll", "FROM is not a plain absolute path"},
      {"1", INSTALL "\\$a.dll", "", "TO is not a plain absolute path"},
      {"1", INSTALL "\\sub\\$a.dll", INSTALL "\\sub\\a.dll",
       "folder is not the install, Windows or system directory"},
      {"1", "C:\\Program Files\\$a.dll", "C:\\Program Files\\a.dll",
       "folder is not the install, Windows or system directory"},
      {"1", "C:\\WINDOWS\\Temp\\$a.dll", "C:\\WINDOWS\\Temp\\a.dll",
       "folder is not the install, Windows or system directory"},
      {"1", "C:\\$a.dll", "C:\\a.dll", "folder is not the install, Windows or system directory"},
      {"1", "D:\\Program Files\\Tessarin Suite VT\\$a.dll", "D:\\Program Files\\Tessarin Suite VT\\a.dll",
       "folder is not the install, Windows or system directory"},
      {"1", "\\\\server\\share\\$a.dll", "\\\\server\\share\\a.dll",
       "folder is not the install, Windows or system directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.section + "] " + c.from + " -> " + c.to);
    // The section comes from the row, so a record that fails only on its name proves the section
    // check stands on its own.
    const tspend::RecordCheck check = CheckRecord(Record(c.from, c.to, c.section), kFolders);
    EXPECT_EQ(Verdict::kRefuse, check.verdict);
    EXPECT_EQ(c.reason, check.reason);
  }
}

// Key counts are judged apart from the paths, which stay valid here. With neither key, "no FROM"
// is the reason given. More than one of either key is refused rather than its first value being
// used.
TEST(CheckRecord, MissingOrRepeatedKeysAreRefused) {
  const struct {
    int from_keys;
    int to_keys;
    const char* reason;
  } cases[] = {
      {0, 1, "no FROM"},
      {1, 0, "no TO"},
      {0, 0, "no FROM"},
      {2, 1, "FROM given more than once"},
      {1, 3, "TO given more than once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("FROM x" + std::to_string(c.from_keys) + ", TO x" + std::to_string(c.to_keys));
    PendingRecord r = Record(INSTALL "\\$a.dll", INSTALL "\\a.dll");
    r.from_keys = c.from_keys;
    r.to_keys = c.to_keys;
    const tspend::RecordCheck check = CheckRecord(r, kFolders);
    EXPECT_EQ(Verdict::kRefuse, check.verdict);
    EXPECT_EQ(c.reason, check.reason);
  }
}

// An empty entry stands for a folder the system did not give and matches no record. With all three
// empty, even a record in the install directory is refused.
TEST(CheckRecord, AFolderTheSystemDidNotGiveMatchesNothing) {
  const AllowedFolders only_install{INSTALL, "", ""};
  EXPECT_EQ(Verdict::kRefuse, CheckRecord(Record("C:\\WINDOWS\\$a.dll", "C:\\WINDOWS\\a.dll"), only_install).verdict);
  EXPECT_EQ(Verdict::kMove, CheckRecord(Record(INSTALL "\\$a.dll", INSTALL "\\a.dll"), only_install).verdict);
  const AllowedFolders none{"", "", ""};
  EXPECT_EQ(Verdict::kRefuse, CheckRecord(Record(INSTALL "\\$a.dll", INSTALL "\\a.dll"), none).verdict);
}

// A drive-root install directory is held as "D:", the same form FolderOf gives for "D:\\$a.dll". A
// file one folder down is still refused.
TEST(CheckRecord, ADriveRootInstallDirectoryMatchesFilesInTheRoot) {
  const AllowedFolders root{tspend::WithoutTrailingBackslash("D:\\"), "", ""};
  EXPECT_EQ(Verdict::kMove, CheckRecord(Record("D:\\$a.dll", "D:\\a.dll"), root).verdict);
  EXPECT_EQ(Verdict::kRefuse, CheckRecord(Record("D:\\x\\$a.dll", "D:\\x\\a.dll"), root).verdict);
}

}  // namespace
