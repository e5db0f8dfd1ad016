// The plan of an update: where each planned file goes and what it must be,
// which entries are redundant, and the planned total.
#include <gtest/gtest.h>

#include <climits>

#include "update_plan.h"

namespace {

using tess::engine::InstallLocation;
using tess::engine::PlannedFile;
using tess::engine::UpdatePlan;

// Fills every field the planner reads and fixes the CRC, destination type, value and unused
// column, so rows differ only in package, target, category and size; the default size "10" is why
// most rows expect 10.
ManifestLine Line(const std::string& package, const std::string& target, const std::string& category,
                  const std::string& size = "10") {
  ManifestLine line;
  line.packageName = package;
  line.targetName = target;
  line.expectedCrc = "0A1B2C3D";
  line.destType = "1";
  line.value = "-";
  line.category = category;
  line.unused = "0";
  line.size = size;
  return line;
}

TEST(UpdatePlan, ManifestFilesCarryTheirPlacesAndWhatTheirBytesMustBe) {
  // Each row gives a line, its location pair and the expected plan; the expected installed path
  // always equals the location's second path, which the loop also checks as targetPath, so the
  // first path is never what the plan installs to (see "fixed name": english.txt becomes
  // tsmsg.txt).
  const struct {
    const char* row;
    ManifestLine line;
    InstallLocation location;
    std::string wantInstalled;
    std::string wantStaged;
    // -1 is the planner's "no size to check", produced when the size column is not a whole number
    // ("12k").
    long long wantSize;
    // True only for the updater's name, matched regardless of case, unless the line is a USB
    // entry.
    bool wantNeverReplace;
    // "skin" for a skin.zip target in any letter case, otherwise empty.
    std::string wantSkin;
  } cases[] = {
      {"ordinary", Line("a.ui", "a.exe", "0"), {"C:\\I\\a.exe", "C:\\I\\a.exe"}, "C:\\I\\a.exe", "C:\\I\\$a.exe", 10,
       false, ""},
      {"USB keeps its $ name", Line("u.ui", "u.dll", "USB"), {"C:\\I\\$u.dll", "C:\\I\\$u.dll"}, "C:\\I\\$u.dll",
       "C:\\I\\$u.dll", 10, false, ""},
      {"fixed name goes to its fixed path", Line("l.ui", "english.txt", "Language"),
       {"C:\\I\\english.txt", "C:\\I\\tsmsg.txt"}, "C:\\I\\tsmsg.txt", "C:\\I\\$tsmsg.txt", 10, false, ""},
      {"the updater is never replaced", Line("r.ui", "Tsrenew.exe", "0"), {"C:\\I\\Tsrenew.exe", "C:\\I\\Tsrenew.exe"},
       "C:\\I\\Tsrenew.exe", "C:\\I\\$Tsrenew.exe", 10, true, ""},
      {"the updater in another case", Line("r.ui", "TSRENEW.EXE", "0"), {"C:\\I\\TSRENEW.EXE", "C:\\I\\TSRENEW.EXE"},
       "C:\\I\\TSRENEW.EXE", "C:\\I\\$TSRENEW.EXE", 10, true, ""},
      {"the updater as a USB entry keeps its $ name", Line("r.ui", "Tsrenew.exe", "USB"),
       {"C:\\I\\$Tsrenew.exe", "C:\\I\\$Tsrenew.exe"}, "C:\\I\\$Tsrenew.exe", "C:\\I\\$Tsrenew.exe", 10, false, ""},
      {"skin archive in any case", Line("s.ui", "SKIN.Zip", "0"), {"C:\\I\\SKIN.Zip", "C:\\I\\SKIN.Zip"},
       "C:\\I\\SKIN.Zip", "C:\\I\\$SKIN.Zip", 10, false, "skin"},
      {"a size that is not a number checks nothing", Line("a.ui", "a.exe", "0", "12k"),
       {"C:\\I\\a.exe", "C:\\I\\a.exe"}, "C:\\I\\a.exe", "C:\\I\\$a.exe", -1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Planning needs nothing but the manifest line and its resolved location.
    const PlannedFile file = tess::engine::PlanManifestFile(c.line, c.location);
    // The request path is the package name under /PACK/ exactly as written, without case folding.
    EXPECT_EQ("/PACK/" + c.line.packageName, file.urlPath);
    EXPECT_EQ(c.wantInstalled, file.installedPath);
    EXPECT_EQ(c.location.placedPath, file.targetPath);
    // Staging puts "$" before the file name of the placed path ("C:\I\a.exe" gives "C:\I\$a.exe");
    // a USB path already carries the "$", so its staged path is the placed path itself.
    EXPECT_EQ(c.wantStaged, file.stagedPath);
    EXPECT_EQ("0A1B2C3D", file.expectedCrc);
    EXPECT_EQ(c.wantSize, file.expectedSize);
    EXPECT_EQ(c.wantNeverReplace, file.neverReplace);
    EXPECT_EQ(c.wantSkin, file.skinFolder);
  }
  // Another name whose destination was found to be the updater.
  EXPECT_TRUE(tess::engine::PlanManifestFile(Line("r.ui", "TSRENE~1.EXE", "0"),
                                             {"C:\\I\\TSRENE~1.EXE", "C:\\I\\TSRENE~1.EXE"}, true)
                  .neverReplace);
  // The same short name without the third argument is not recognised as the updater, so only the
  // caller's finding protects it.
  EXPECT_FALSE(tess::engine::PlanManifestFile(Line("r.ui", "TSRENE~1.EXE", "0"),
                                              {"C:\\I\\TSRENE~1.EXE", "C:\\I\\TSRENE~1.EXE"})
                   .neverReplace);
}

// Unlike manifest files, an engine file's request path is built from its serverFolder
// ("/ENGINE/x64/" + package), and lineText rebuilds the whole line from its seven fields in order.
TEST(UpdatePlan, EngineFilesComeFromTheirServerFolder) {
  EngineLine line;
  line.packageName = "TsfetchV.ui";
  line.targetName = "TsfetchV.dll";
  line.expectedCrc = "00000001";
  line.field3 = "0";
  line.serverFolder = "ENGINE/x64";
  line.field5 = "0";
  line.size = "4096";
  // The second argument is the install folder that the target name is joined to.
  const PlannedFile file = tess::engine::PlanEngineFile(line, "C:\\I");
  EXPECT_EQ("/ENGINE/x64/TsfetchV.ui", file.urlPath);
  EXPECT_EQ("C:\\I\\TsfetchV.dll", file.installedPath);
  EXPECT_EQ("C:\\I\\$TsfetchV.dll", file.stagedPath);
  EXPECT_EQ(4096, file.expectedSize);
  EXPECT_EQ("TsfetchV.ui=TsfetchV.dll,00000001,0,ENGINE/x64,0,4096", file.lineText);
}

TEST(UpdatePlan, APackageOrAnInstalledFileIsPlannedOnceWhateverItsCase) {
  UpdatePlan plan;
  plan.AddManifestFile(tess::engine::PlanManifestFile(Line("a.ui", "a.exe", "0"), {"C:\\I\\a.exe", "C:\\I\\a.exe"}));
  // Package names compare without regard to case, so "A.UI" collides with "a.ui".
  EXPECT_STREQ("package already planned",
               plan.RedundancyOf(tess::engine::PlanManifestFile(Line("A.UI", "b.exe", "0"),
                                                                {"C:\\I\\b.exe", "C:\\I\\b.exe"})));
  // Installed paths also compare without case; RedundancyOf only asks and does not add, which is
  // why the last query still returns null.
  EXPECT_STREQ("installed file already planned",
               plan.RedundancyOf(tess::engine::PlanManifestFile(Line("b.ui", "A.EXE", "0"),
                                                                {"C:\\I\\A.EXE", "C:\\I\\A.EXE"})));
  EXPECT_EQ(nullptr, plan.RedundancyOf(tess::engine::PlanManifestFile(Line("b.ui", "b.exe", "0"),
                                                                      {"C:\\I\\b.exe", "C:\\I\\b.exe"})));
}

// The sum is an int that saturates: 2147483647 + 2147483647 + 10 stays at INT_MAX instead of
// wrapping, and an unreadable size adds 0 ("x" then "10" gives 10).
TEST(UpdatePlan, TotalStaysWithinThirtyTwoBits) {
  const struct {
    const char* row;
    std::vector<std::string> sizes;
    int want;
  } cases[] = {
      {"plain sum", {"5", "7"}, 12},
      {"past the end", {"2147483647", "2147483647", "10"}, INT_MAX},
      {"unreadable sizes count 0", {"x", "10"}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    UpdatePlan plan;
    int n = 0;
    for (const std::string& size : c.sizes) {
      // Distinct names f0, f1 and so on keep every entry from being a duplicate of another.
      const std::string name = "f" + std::to_string(n++);
      plan.AddManifestFile(
          tess::engine::PlanManifestFile(Line(name + ".ui", name, "0", size), {"C:\\" + name, "C:\\" + name}));
    }
    EXPECT_EQ(c.want, plan.totalSize());
  }
}

}  // namespace
