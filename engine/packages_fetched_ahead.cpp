#include "packages_fetched_ahead.h"

#include <windows.h>

namespace tess::engine {

PackagesFetchedAhead::~PackagesFetchedAhead() { DeleteAll(); }

void PackagesFetchedAhead::Add(const PlannedFile& file, std::string path) { paths_[&file] = std::move(path); }

std::string PackagesFetchedAhead::Take(const PlannedFile& file) {
  const auto found = paths_.find(&file);
  if (found == paths_.end()) return std::string();
  std::string path = std::move(found->second);
  paths_.erase(found);
  return path;
}

void PackagesFetchedAhead::DeleteAll() {
  for (const auto& entry : paths_) DeleteFileA(entry.second.c_str());
  paths_.clear();
}

}  // namespace tess::engine
