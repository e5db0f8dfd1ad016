// The engine's configuration packages (the manifest, the engine descriptor,
// the product configuration): fetched into the work folder and unpacked
// there through the file pipeline, so they are checked as every file is.
#pragma once
#include <string>

#include "step_context.h"

namespace tess::engine {

enum class FetchedPackage {
  kUnpacked,     // "<workDir>\<entryName>" holds the package's entry
  kNotFetched,   // the transfer failed
  kNotVouchedFor,  // the signed metadata does not vouch for it (debug line written)
  kNotAPackage,  // the fetched file is no package
  kNotUnpacked,  // its entry is not named `entryName`, or it cannot be unpacked
};

// Fetches "<server><path>" into "<workDir>\<packageName>" (the cached copy
// dropped first when `dropCachedCopy` is set; at most
// kConfigurationPackageBound bytes), checks that it is a package whose one
// entry is `entryName` and unpacks that entry beside it. A stale
// "<workDir>\<entryName>" is deleted first, so a failure never leaves an old
// copy to be read. The package library must be loaded.
FetchedPackage FetchConfigurationPackage(StepContext& ctx, const FetchSource& server, const std::string& path,
                                         const std::string& packageName, const std::string& entryName,
                                         bool dropCachedCopy);

}  // namespace tess::engine
