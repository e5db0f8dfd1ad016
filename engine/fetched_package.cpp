#include "fetched_package.h"

#include <windows.h>

#include "file_pipeline.h"

namespace tess::engine {

FetchedPackage FetchConfigurationPackage(StepContext& ctx, const std::string& url, const std::string& packageName,
                                         const std::string& entryName, bool dropCachedCopy) {
  const std::string package = ctx.workDir + "\\" + packageName;
  const std::string entry = ctx.workDir + "\\" + entryName;
  DeleteFileA(entry.c_str());
  // A configuration package has no line that names its bytes: it is checked
  // for its entry's name only.
  PlannedFile file;
  file.packageName = packageName;
  file.targetName = entryName;
  file.installedPath = entry;
  switch (FetchPlannedPackage(ctx, file, url, package, 0, dropCachedCopy)) {
    case FileOutcome::kPlaced:
      break;
    case FileOutcome::kMissing:
    case FileOutcome::kNotFetched:
      return FetchedPackage::kNotFetched;
    default:
      return FetchedPackage::kNotFetched;
  }
  switch (InstallFromPackage(ctx, file, package, entry, true).outcome) {
    case FileOutcome::kPlaced:
      return FetchedPackage::kUnpacked;
    case FileOutcome::kMissing:
      return FetchedPackage::kNotFetched;
    case FileOutcome::kNotAPackage:
      return FetchedPackage::kNotAPackage;
    default:
      return FetchedPackage::kNotUnpacked;
  }
}

}  // namespace tess::engine
