// Where a manifest entry's file goes: the destination rule by text, the "$"
// name of "USB" entries and the five fixed names, as one table.
#include <gtest/gtest.h>

#include "install_location.h"

using namespace tess::engine;

namespace {

TEST(InstallLocationTest, Table) {
  const InstallFolders folders{"C:\\Inst", "C:\\Win", "C:\\Win\\Sys"};
  const struct {
    const char* destType;
    const char* target;
    const char* category;
    InstallLocationError want;
    const char* placed;
    const char* final;
  } cases[] = {
      {"1", "a.exe", "0", InstallLocationError::kNone, "C:\\Inst\\a.exe", "C:\\Inst\\a.exe"},
      {"2", "w.dll", "3", InstallLocationError::kNone, "C:\\Win\\w.dll", "C:\\Win\\w.dll"},
      {"4", "s.dll", "9", InstallLocationError::kNone, "C:\\Win\\Sys\\s.dll", "C:\\Win\\Sys\\s.dll"},
      {"1", "u.exe", "USB", InstallLocationError::kNone, "C:\\Inst\\$u.exe", "C:\\Inst\\$u.exe"},
      {"4", "u.dll", "USB", InstallLocationError::kNone, "C:\\Win\\Sys\\$u.dll", "C:\\Win\\Sys\\$u.dll"},
      // Only the exact texts name a folder.
      {"01", "a.exe", "0", InstallLocationError::kNoDestination, "", ""},
      {"3", "a.exe", "0", InstallLocationError::kNoDestination, "", ""},
      {"", "a.exe", "0", InstallLocationError::kNoDestination, "", ""},
      // Fixed names, placed under the target name and renamed in the same folder.
      {"1", "kor.txt", "Language", InstallLocationError::kNone, "C:\\Inst\\kor.txt", "C:\\Inst\\tsmsg.txt"},
      {"4", "b.ini", "Bulletin", InstallLocationError::kNone, "C:\\Win\\Sys\\b.ini", "C:\\Win\\Sys\\tsadvis.ini"},
      {"1", "p.lst", "DefaultAllow", InstallLocationError::kNone, "C:\\Inst\\p.lst", "C:\\Inst\\tspermit.lst"},
      {"1", "h.lst", "PolicyIP", InstallLocationError::kNone, "C:\\Inst\\h.lst", "C:\\Inst\\tshosts.lst"},
      {"1", "g.lst", "PolicyPort", InstallLocationError::kNone, "C:\\Inst\\g.lst", "C:\\Inst\\tsgates.lst"},
      // Already the fixed name (in any case): stays where it is placed.
      {"1", "tsmsg.txt", "Language", InstallLocationError::kNone, "C:\\Inst\\tsmsg.txt", "C:\\Inst\\tsmsg.txt"},
      {"1", "TSMSG.TXT", "Language", InstallLocationError::kNone, "C:\\Inst\\TSMSG.TXT", "C:\\Inst\\TSMSG.TXT"},
      // A fixed name's file placed in another folder would be renamed from a
      // file this entry never wrote.
      {"2", "kor.txt", "Language", InstallLocationError::kFixedNameElsewhere, "", ""},
      {"1", "b.ini", "Bulletin", InstallLocationError::kFixedNameElsewhere, "", ""},
      // Categories are exact: "language" is an ordinary file.
      {"1", "kor.txt", "language", InstallLocationError::kNone, "C:\\Inst\\kor.txt", "C:\\Inst\\kor.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destType) + " " + c.target + " " + c.category);
    InstallLocation location;
    EXPECT_EQ(c.want, ResolveInstallLocation(folders, c.destType, c.target, c.category, &location));
    EXPECT_EQ(c.placed, location.placedPath);
    EXPECT_EQ(c.final, location.finalPath);
  }
}

TEST(InstallLocationTest, UnknownFolderHasNoLocation) {
  InstallLocation location;
  EXPECT_EQ(InstallLocationError::kFolderUnknown,
            ResolveInstallLocation(InstallFolders{"C:\\Inst", "", "C:\\Sys"}, "2", "a.dll", "0", &location));
  EXPECT_EQ("", location.placedPath);
}

TEST(FixedNamesTest, FiveExactCategories) {
  ASSERT_NE(nullptr, FindFixedName("Bulletin"));
  EXPECT_EQ(InstallFolder::kSystem, FindFixedName("Bulletin")->folder);
  EXPECT_STREQ("tsadvis.ini", FindFixedName("Bulletin")->fileName);
  for (const char* other : {"language", "LANGUAGE", "USB", "0", "", "MSSECURITY"}) {
    EXPECT_EQ(nullptr, FindFixedName(other)) << other;
  }
}

}  // namespace
