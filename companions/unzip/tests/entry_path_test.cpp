// Entry names: which stay inside the destination and how they split, and which
// are refused, as plain rules and inside an archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_path.h"
#include "zip_builder.h"
#include "zip_reader.h"

namespace {

using tsexpand::EntryPath;
using tsexpand::ParseEntryPath;
using tsexpand::ZipStatus;
using tsexpand_test::ZipBuilder;

std::string Joined(const std::vector<std::string>& segments) {
  std::string out;
  for (const std::string& s : segments) out += "[" + s + "]";
  return out;
}

TEST(EntryPath, SafeNamesSplitIntoTheirSegments) {
  const struct {
    const char* name;
    const char* segments;
    bool folder;
  } cases[] = {
      {"a.txt", "[a.txt]", false},
      {"skin/img/back.bmp", "[skin][img][back.bmp]", false},
      {"skin\\img\\back.bmp", "[skin][img][back.bmp]", false},
      {"skin/img\\back.bmp", "[skin][img][back.bmp]", false},
      {"skin/", "[skin]", true},
      {"skin\\img\\", "[skin][img]", true},
      {".hidden", "[.hidden]", false},
      {"a..b", "[a..b]", false},
      {"..a", "[..a]", false},
      {"a b", "[a b]", false},
      {" lead", "[ lead]", false},
      {"console.txt", "[console.txt]", false},
      {"nullify", "[nullify]", false},
      {"com10", "[com10]", false},
      {"comx.txt", "[comx.txt]", false},
      {"lpt", "[lpt]", false},
      {"caf\xC3\xA9/\xE2\x80\xA6.txt", "[caf\xC3\xA9][\xE2\x80\xA6.txt]", false},
      {"\xF0\x9F\x98\x80", "[\xF0\x9F\x98\x80]", false},
  };
  for (const auto& c : cases) {
    EntryPath path;
    ASSERT_TRUE(ParseEntryPath(c.name, &path)) << "name: " << c.name;
    EXPECT_EQ(c.segments, Joined(path.segments)) << "name: " << c.name;
    EXPECT_EQ(c.folder, path.folder) << "name: " << c.name;
  }
}

// Every name that could land outside the destination, or that Windows would
// take as something else than a plain file in its folder.
const char* const kHostileNames[] = {
    "",
    "/",
    "\\",
    "/abs.txt",
    "\\abs.txt",
    "//server/share/x.txt",
    "\\\\server\\share\\x.txt",
    "\\\\?\\C:\\x.txt",
    "C:/x.txt",
    "C:\\x.txt",
    "C:x.txt",
    "c:",
    "a/b:stream",
    "x.txt::$DATA",
    "../escape.txt",
    "..\\escape.txt",
    "..",
    "../",
    "a/../../escape.txt",
    "a\\..\\..\\escape.txt",
    "a/..",
    "./x.txt",
    "a/./b",
    ".",
    "a//b",
    "a\\\\b",
    "a/\\b",
    "a//",
    "...",
    ".. ",
    "../ ",
    "trail.",
    "trail ",
    "dir./x",
    "dir /x",
    "con",
    "CON",
    "con.txt",
    "Con .txt",
    "nul.tar.gz",
    "prn",
    "aux/x.txt",
    "x/aux",
    "COM1",
    "com0.log",
    "LPT9",
    "lpt1.txt",
    "COM\xC2\xB9",
    "lpt\xC2\xB3.txt",
    "conin$",
    "CONOUT$",
    "clock$",
    "a<b",
    "a>b",
    "a\"b",
    "a|b",
    "a?b",
    "a*b",
    "a\x01z",
    "tab\tname",
    "line\nname",
    "bad\xFF utf8",
    "\xC0\xAF",              // "/" written overlong
    "\xC0\xAE\xC0\xAE/x",    // ".." written overlong
    "\xED\xA0\x80",          // a UTF-16 surrogate
    "\xF4\x90\x80\x80",      // above U+10FFFF
    "cut\xE2\x80",
};

TEST(EntryPath, HostileNamesAreRefused) {
  for (const char* name : kHostileNames) {
    EntryPath path;
    EXPECT_FALSE(ParseEntryPath(name, &path)) << "name: " << name << " split as " << Joined(path.segments);
  }
  EntryPath path;
  EXPECT_FALSE(ParseEntryPath(std::string("nul\0byte", 8), &path));
}

// The same names inside an archive, after a good entry and flagged as UTF-8:
// the whole archive is refused.
TEST(EntryPath, AnArchiveWithAnyHostileNameIsRefused) {
  for (const char* name : kHostileNames) {
    const std::string zip = ZipBuilder()
                                .File("good.txt", "fine")
                                .File(name, "payload")
                                .Flags(1u << 11)
                                .Build();
    std::vector<tsexpand::ZipEntry> entries;
    const ZipStatus status = tsexpand::ReadDirectory(reinterpret_cast<const uint8_t*>(zip.data()), zip.size(),
                                                     tsexpand::DecodeLatin1, &entries);
    EXPECT_EQ(ZipStatus::kUnsafeName, status) << "name: " << name << " got " << tsexpand::ZipStatusName(status);
    EXPECT_TRUE(entries.empty()) << "name: " << name;
  }
}

TEST(EntryPath, NamesWithoutTheUtf8FlagGoThroughTheDecoder) {
  const std::string zip = ZipBuilder().File("caf\xE9.txt", "x").Build();
  const auto* data = reinterpret_cast<const uint8_t*>(zip.data());
  std::vector<tsexpand::ZipEntry> entries;
  ASSERT_EQ(ZipStatus::kOk, tsexpand::ReadDirectory(data, zip.size(), tsexpand::DecodeLatin1, &entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("caf\xC3\xA9.txt", entries[0].name);

  // A decoder that cannot decode refuses the name; one that decodes into a
  // separator does not get past the rules either.
  const tsexpand::LegacyNameDecoder refuse = [](const std::string&, std::string*) { return false; };
  EXPECT_EQ(ZipStatus::kUnsafeName, tsexpand::ReadDirectory(data, zip.size(), refuse, &entries));
  const tsexpand::LegacyNameDecoder to_parent = [](const std::string&, std::string* out) {
    *out = "../x";
    return true;
  };
  EXPECT_EQ(ZipStatus::kUnsafeName, tsexpand::ReadDirectory(data, zip.size(), to_parent, &entries));
}

}  // namespace
