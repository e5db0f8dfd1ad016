// Which file of the metadata folder holds each role: the top-level roles
// under their own names, every delegated role in "delegated" under a name no
// other role shares on a file system that ignores case, and a name that
// cannot be held refused with its reason.
#include "metadata_file_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "path_rules.h"

using namespace tess::engine;

namespace {

// "C:\Program Files\Tessarin Suite\metadata"
constexpr std::size_t kFolderChars = 40;

// Folds only A–Z and leaves bytes above 0x7F as they are. It keys the owner map, so two files that
// differ only in ASCII case collide.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A delegated role's file is its name's bytes in lower-case hex: "team-a" gives 74 65 61 6d 2d 61,
// so the file is "delegated\7465616d2d61.json". A case variant of a top-level name is refused,
// while "root.json" itself is stored as a delegated role like any other name.
TEST(MetadataFileNameTest, TopLevelRolesKeepTheirFilesAndDelegatedRolesTheirHexNames) {
  const struct {
    const char* row;
    std::string role;
    const char* want;        // the file relative to the folder, null: refused
    // Compared exactly with the refusal text. A row whose want is "" must be kept, but its name is
    // checked only against the rules below, not against a fixed string.
    const char* wantRefusal;
  } cases[] = {
      {"root", "root", "root.json", ""},
      {"timestamp", "timestamp", "timestamp.json", ""},
      {"snapshot", "snapshot", "snapshot.json", ""},
      {"targets", "targets", "targets.json", ""},
      {"a delegated role", "team-a", "delegated\\7465616d2d61.json", ""},
      {"upper case in a delegated role", "Team", "delegated\\5465616d.json", ""},
      {"a device name", "con", "delegated\\636f6e.json", ""},
      {"a device name with a suffix", "LPT1.json", "delegated\\4c5054312e6a736f6e.json", ""},
      {"a path", "../root", "delegated\\2e2e2f726f6f74.json", ""},
      {"a dot", ".", "delegated\\2e.json", ""},
      {"UTF-8", "r\xC3\xB4le", "delegated\\72c3b46c65.json", ""},
      {"the top-level file's name", "root.json", "delegated\\726f6f742e6a736f6e.json", ""},
      {"Root", "Root", nullptr, "takes the name of a top-level role"},
      {"TIMESTAMP", "TIMESTAMP", nullptr, "takes the name of a top-level role"},
      {"snapShot", "snapShot", nullptr, "takes the name of a top-level role"},
      {"Targets", "Targets", nullptr, "takes the name of a top-level role"},
      {"empty", "", nullptr, "has an empty name"},
      // 40 + 1 + "delegated\" (10) + 2 x 99 + ".json" (5) + ".new" (4) = 258.
      {"the longest name that fits", std::string(99, 'x'), "", ""},
      {"one byte more", std::string(100, 'x'), nullptr, "has a name too long to be kept here (100 bytes)"},
      {"a long name", std::string(5000, 'x'), nullptr, "has a name too long to be kept here (5000 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    std::string refusal;
    const auto file = MetadataFileName(c.role, kFolderChars, &refusal);
    if (!c.want) {
      if (file) ADD_FAILURE() << "kept as " << *file;
      EXPECT_EQ(c.wantRefusal, refusal);
      continue;
    }
    ASSERT_TRUE(file.has_value()) << refusal;
    if (*c.want) {
      EXPECT_EQ(c.want, *file);
    }
    // Takes the part after the last backslash. A top-level file has no backslash, so rfind gives
    // npos, and npos + 1 wraps to 0, which keeps the whole string.
    const std::string name = file->substr(file->rfind('\\') + 1);
    EXPECT_TRUE(tess::IsPlainFileName(name)) << name;
    // The extra 1 is the separator after the folder and the 4 is the ".new" suffix. For 99 x's
    // this gives 40 + 1 + 213 + 4 = 258, which fits, while 100 x's would need 260.
    EXPECT_LE(kFolderChars + 1 + file->size() + 4, kMaxFilePathChars) << *file;
  }
}

// "7465616d" is team's own hex, but it is hexed again to "3734363536313664", so it cannot meet
// team's file. Every role must be kept, and each lower-cased path must be new.
TEST(MetadataFileNameTest, NoTwoRolesShareAFileWhenCaseIsIgnored) {
  const std::string roles[] = {"root",  "timestamp", "snapshot", "targets", "team", "Team", "TEAM", "tEaM",
                               "a",     "A",         "ab",       "aB",      "con",  "CON", "Con.json", "nul",
                               "team.", "team ",     " team",    "%74eam",  "7465616d", "delegated", "r\xC3\xB4le",
                               "R\xC3\x94LE"};
  std::map<std::string, std::string> owner;  // lower-case file -> role
  for (const std::string& role : roles) {
    std::string refusal;
    const auto file = MetadataFileName(role, kFolderChars, &refusal);
    ASSERT_TRUE(file.has_value()) << role << ": " << refusal;
    // emplace leaves an existing entry in place and returns it, so it->second names the role that
    // took the file first.
    const auto [it, fresh] = owner.emplace(Lower(*file), role);
    EXPECT_TRUE(fresh) << "\"" << role << "\" and \"" << it->second << "\" share " << *file;
  }
}

}  // namespace
