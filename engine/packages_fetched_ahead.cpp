/*
 * Hands out numbered paths for packages fetched ahead and remembers which planned file each one
 * belongs to until a placement step takes it. On DeleteAll or destruction it deletes the packages
 * left and removes its folders, deepest first.
 */
#include "packages_fetched_ahead.h"

#include <windows.h>

namespace tess::engine {

namespace {

constexpr unsigned kPackagesPerFolder = 256;

bool MadeFolder(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

PackagesFetchedAhead::~PackagesFetchedAhead() { DeleteAll(); }

std::string PackagesFetchedAhead::NextPath(const std::string& workDir) {
  const std::string base = workDir + "\\packages fetched ahead";
  if (folders_.empty()) {
    if (!MadeFolder(base)) return std::string();
    folders_.push_back(base);
  }
  const std::string folder = base + "\\" + std::to_string(next_ / kPackagesPerFolder);
  // A new subfolder is made at each multiple of 256: n = 0 gives "...\0\0", and n = 256 gives
  // "...\1\256". On failure next_ is not advanced, so the next call tries the same folder again.
  if (next_ % kPackagesPerFolder == 0) {
    if (!MadeFolder(folder)) return std::string();
    folders_.push_back(folder);
  }
  return folder + "\\" + std::to_string(next_++);
}

// Keyed by the address of the plan's entry, so entries must stay in place until taken.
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
  // The packages taken were deleted by their takers; a folder that still
  // holds anything stays for the work folder's removal.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) RemoveDirectoryA(folder->c_str());
  folders_.clear();
  next_ = 0;
}

}  // namespace tess::engine
