// Fetching one of the engine's configuration packages (the manifest, the
// engine descriptor, the product configuration) into the work folder and
// unpacking its one entry there.
#pragma once
#include <string>

enum class FetchedPackage {
  kUnpacked,     // "<workDir>\<entryName>" holds the package's entry
  kNotFetched,   // the transfer failed
  kNotAPackage,  // the fetched file is no package
  kNotUnpacked,  // its entry is not named `entryName`, or it cannot be unpacked
};

// Fetches `url` into "<workDir>\<packageName>" (the cached copy dropped first
// when `dropCachedCopy` is set), checks that it is a package whose one entry
// is `entryName` and unpacks that entry beside it. A stale "<workDir>\<entryName>"
// is deleted first, so a failure never leaves an old copy to be read. The
// package library must be loaded. *transferText (may be null) gets the
// transfer's outcome for debug lines ("ok", "HTTP 404", ...).
FetchedPackage FetchPackageEntry(const std::string& url, const std::string& workDir, const std::string& packageName,
                                 const std::string& entryName, bool dropCachedCopy, std::string* transferText);
