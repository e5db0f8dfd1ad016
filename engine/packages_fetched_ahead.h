// With the signed metadata active, an immediate update fetches every planned
// package (the engine files' and the manifest files') and checks each against
// the metadata before the first file is placed: a package that is not vouched
// for, or that cannot be fetched, then leaves every installed file as it was.
// The packages wait in the work folder until the placement steps take them
// (FetchPlannedPackage); whatever no step took is deleted with the holder.
#pragma once
#include <string>
#include <unordered_map>

namespace tess::engine {

struct PlannedFile;

class PackagesFetchedAhead {
 public:
  PackagesFetchedAhead() = default;
  ~PackagesFetchedAhead();
  PackagesFetchedAhead(const PackagesFetchedAhead&) = delete;
  PackagesFetchedAhead& operator=(const PackagesFetchedAhead&) = delete;

  // Records that the package of `file` (a file of the plan) is at `path`.
  void Add(const PlannedFile& file, std::string path);
  // The package fetched ahead for `file`, handed to the caller (who deletes
  // it when done); "" when none was.
  std::string Take(const PlannedFile& file);
  // Deletes every package not taken.
  void DeleteAll();

 private:
  std::unordered_map<const PlannedFile*, std::string> paths_;
};

}  // namespace tess::engine
