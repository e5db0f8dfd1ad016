/*
 * Fetches one configuration package with FetchFile, then unpacks its entry with
 * InstallFromPackage, and folds each step's FileOutcome into the smaller FetchedPackage result.
 * The unpack runs only after a placed fetch.
 */
#include "fetched_package.h"

#include <windows.h>

#include "file_pipeline.h"
#include "transfer_bound.h"

namespace tess::engine {

FetchedPackage FetchConfigurationPackage(StepContext& ctx, const FetchSource& server, const std::string& path,
                                         const std::string& packageName, const std::string& entryName,
                                         bool dropCachedCopy) {
  const std::string package = ctx.workDir + "\\" + packageName;
  const std::string entry = ctx.workDir + "\\" + entryName;
  DeleteFileA(entry.c_str());
  // A configuration package has no line that names its bytes: it is checked
  // for its entry's name only.
  PlannedFile file;
  file.packageName = packageName;
  file.targetName = entryName;
  file.installedPath = entry;
  FetchLimits limits;
  limits.maxBytes = tess::kConfigurationPackageBound;
  limits.dropCachedCopy = dropCachedCopy;
  // showWindow 0 means no progress window, no percentage and no cancel for this fetch.
  switch (FetchFile(ctx, server, path, package, 0, limits)) {
    case FileOutcome::kPlaced:
      break;
    case FileOutcome::kNotVouchedFor:
      return FetchedPackage::kNotVouchedFor;
    default:
      return FetchedPackage::kNotFetched;
  }
  // With replaceExisting true, the entry replaces anything that appeared at its path since the
  // delete above. kWrongEntry, kUnpackFailed, kMismatch and kPlaceFailed all become kNotUnpacked.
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
