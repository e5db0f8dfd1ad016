/*
 * Turns manifest and [ENGINE] lines into PlannedFile entries and collects them in an UpdatePlan.
 * The Plan functions copy a line's fields and derive its URL path, its final, target and staged
 * paths, and its size checks. The plan appends entries in order, keeps upper-cased name sets for
 * RedundancyOf, and sums the planned sizes with clamping.
 */
#include "update_plan.h"

#include <climits>
#include <cstdint>

#include "file_selection.h"
#include "launch_rules.h"
#include "line_fields.h"

namespace tess::engine {

namespace {

using tess::UpperAscii;

std::string SkinFolderOf(const std::string& targetName) {
  const std::string upper = UpperAscii(targetName);
  // The whole name is compared upper-cased, so "Skin.zip" maps to "skin", but "sub\skin.zip" gets
  // no folder.
  if (upper == "SKIN.ZIP") return "skin";
  if (upper == "TSSKIN.ZIP") return "tsskin";
  return "";
}

}  // namespace

PlannedFile PlanManifestFile(const ManifestLine& line, const InstallLocation& location, bool destinationIsUpdater) {
  PlannedFile file;
  file.source = PlannedFile::Source::kManifest;
  file.packageName = line.packageName;
  file.targetName = line.targetName;
  file.category = line.category;
  file.destType = line.destType;
  file.urlPath = "/PACK/" + line.packageName;
  file.expectedCrc = line.expectedCrc;
  file.expectedSize = PlainDecimal(line.size);
  file.plannedSize = SizeFieldBytes(line.size);
  file.installedPath = location.finalPath;
  file.targetPath = location.placedPath;
  // A "USB" entry keeps its "$" name for good; every other file is staged as
  // "$" + its final name and moved onto that name later.
  file.stagedPath = line.category == "USB" ? location.finalPath : StagedPath(location.finalPath);
  // "USB" entries are never guarded, even when their target name is the updater's.
  file.neverReplace = line.category != "USB" && (destinationIsUpdater || IsUpdaterName(line.targetName));
  file.skinFolder = SkinFolderOf(line.targetName);
  file.lineText = line.packageName + "=" + line.targetName + "," + line.expectedCrc + "," + line.destType + "," +
                  line.value + "," + line.category + "," + line.unused + "," + line.size;
  return file;
}

PlannedFile PlanEngineFile(const EngineLine& line, const std::string& installDir) {
  PlannedFile file;
  file.source = PlannedFile::Source::kEngine;
  file.packageName = line.packageName;
  file.targetName = line.targetName;
  // The folder comes from the line itself: folder "ENG" and package "a.zip" give "/ENG/a.zip".
  file.urlPath = "/" + line.serverFolder + "/" + line.packageName;
  file.expectedCrc = line.expectedCrc;
  file.expectedSize = PlainDecimal(line.size);
  file.plannedSize = SizeFieldBytes(line.size);
  file.installedPath = installDir + "\\" + line.targetName;
  file.targetPath = file.installedPath;
  file.stagedPath = StagedPath(file.installedPath);
  file.lineText = line.packageName + "=" + line.targetName + "," + line.expectedCrc + "," + line.field3 + "," +
                  line.serverFolder + "," + line.field5 + "," + line.size;
  return file;
}

std::string StagedPath(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  // "a.dll" becomes "$a.dll", and "C:\T\a.dll" becomes "C:\T\$a.dll".
  if (slash == std::string::npos) return "$" + path;
  return path.substr(0, slash + 1) + "$" + path.substr(slash + 1);
}

void UpdatePlan::AddManifestFile(PlannedFile file) {
  AddToTotalSize(file.plannedSize);
  plannedPackages_.insert(UpperAscii(file.packageName));
  plannedPaths_.insert(UpperAscii(file.installedPath));
  manifestFiles_.push_back(std::move(file));
}

void UpdatePlan::AddEngineFile(PlannedFile file) {
  AddToTotalSize(file.plannedSize);
  // Engine files never enter the redundancy sets, so RedundancyOf compares only against manifest
  // files.
  engineFiles_.push_back(std::move(file));
}

const char* UpdatePlan::RedundancyOf(const PlannedFile& file) const {
  // The package check runs first, so a file that matches both gets the package reason.
  if (plannedPackages_.count(UpperAscii(file.packageName))) return "package already planned";
  if (plannedPaths_.count(UpperAscii(file.installedPath))) return "installed file already planned";
  return nullptr;
}

void UpdatePlan::AddToTotalSize(int size) {
  // The sum is taken in 64 bits and then clamped. A total of 2147483000 plus 1000 gives
  // 2147484000, which is held at INT_MAX. A negative size can lower the total, but never below
  // INT_MIN.
  const int64_t sum = static_cast<int64_t>(totalSize_) + size;
  totalSize_ = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

}  // namespace tess::engine
