// With the signed metadata active, an immediate update fetches every planned
// package (the engine files' and the manifest files') and checks each against
// the metadata before the first file is placed: a package that is not vouched
// for, or that cannot be fetched, then leaves every installed file as it was.
// The packages wait in a folder of the work folder until the placement steps
// take them (FetchPlannedPackage); whatever no step took is deleted with the
// holder, and its folders with it.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace tess::engine {

struct PlannedFile;

class PackagesFetchedAhead {
 public:
  PackagesFetchedAhead() = default;
  ~PackagesFetchedAhead();
  PackagesFetchedAhead(const PackagesFetchedAhead&) = delete;
  PackagesFetchedAhead& operator=(const PackagesFetchedAhead&) = delete;

  // Where the next package is to be fetched: "<workDir>\packages fetched
  // ahead\<n / 256>\<n>" (no package or configuration name has a space, so
  // nothing else in the work folder can have the name; and no folder holds
  // more than 256, since each new name costs a look through its folder under
  // Wine). Empty when the folder cannot be made.
  std::string NextPath(const std::string& workDir);
  // Records that the package of `file` (a file of the plan) is at `path`.
  void Add(const PlannedFile& file, std::string path);
  // The package fetched ahead for `file`, handed to the caller (who deletes
  // it when done); "" when none was.
  std::string Take(const PlannedFile& file);
  // Deletes every package not taken, and the folders once empty.
  void DeleteAll();

 private:
  std::unordered_map<const PlannedFile*, std::string> paths_;
  std::vector<std::string> folders_;  // the holder's folder first, then each of 256
  unsigned next_ = 0;
};

}  // namespace tess::engine
