#include "metadata_folder.h"

#include <windows.h>

#include "file_system.h"
#include "metadata_file_name.h"

namespace tess::engine {

namespace {

// The largest metadata file the client ever accepts (its targets bound).
constexpr unsigned long kMaxStoredBytes = 16 * 1024 * 1024;

std::string DescribeWriteError(DWORD error) {
  const std::string code = "error " + std::to_string(error);
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program, " + code;
    case ERROR_ACCESS_DENIED:
      return "access is denied, " + code;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full, " + code;
    default:
      return code;
  }
}

}  // namespace

std::optional<std::string> MetadataFolder::PathOf(const std::string& role, std::string* refusal) const {
  const auto relative = MetadataFileName(role, folder_.size(), refusal);
  if (!relative) return std::nullopt;
  return folder_ + "\\" + *relative;
}

std::optional<std::string> MetadataFolder::Load(const std::string& role) {
  std::string refusal;
  const auto path = PathOf(role, &refusal);
  std::string bytes;
  if (!path || !ReadWholeFile(*path, kMaxStoredBytes, &bytes)) return std::nullopt;
  return bytes;
}

bool MetadataFolder::Save(const std::string& role, std::string_view bytes) {
  saveFailure_.clear();
  const auto path = PathOf(role, &saveFailure_);
  if (!path) return false;
  CreateFolderWithParents(FolderOf(*path));
  if (WriteWholeFile(*path, std::string(bytes))) return true;
  saveFailure_ = DescribeWriteError(GetLastError());
  return false;
}

void MetadataFolder::Remove(const std::string& role) {
  // A file that stays (held open) is read again next time and verified
  // against the root then in force, like any stored file.
  std::string refusal;
  if (const auto path = PathOf(role, &refusal)) DeleteFileA(path->c_str());
}

}  // namespace tess::engine
