#include "metadata_folder.h"

#include <windows.h>

#include "file_system.h"
#include "tuf_client.h"

namespace tess::engine {

namespace {

// The largest metadata file the client ever accepts (its targets bound).
constexpr unsigned long kMaxStoredBytes = 16 * 1024 * 1024;

}  // namespace

std::string MetadataFolder::PathOf(const std::string& role) const {
  // Role names become file names with no separator and no "." or "..".
  return folder_ + "\\" + tess::tuf::EncodedName(role) + ".json";
}

std::optional<std::string> MetadataFolder::Load(const std::string& role) {
  const auto unwritten = unwritten_.find(role);
  if (unwritten != unwritten_.end()) return unwritten->second;
  std::string bytes;
  if (!ReadWholeFile(PathOf(role), kMaxStoredBytes, &bytes)) return std::nullopt;
  return bytes;
}

bool MetadataFolder::Save(const std::string& role, std::string_view bytes) {
  const std::string text(bytes);
  CreateFolderWithParents(folder_);
  if (WriteWholeFile(PathOf(role), text)) {
    unwritten_.erase(role);
  } else {
    unwritten_[role] = text;
  }
  return true;
}

void MetadataFolder::Remove(const std::string& role) {
  if (!DeleteFileA(PathOf(role).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND) {
    unwritten_[role] = std::nullopt;
  } else {
    unwritten_.erase(role);
  }
}

}  // namespace tess::engine
