#include "file_placement.h"

#include <windows.h>

#include "installation.h"
#include "plugin_binding.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

Placement PlaceFromPackage(const std::string& package, const std::string& destination, bool replaceExisting) {
  if (!replaceExisting && FileExists(destination)) return Placement::kKept;
  // A fresh name in the destination's own folder: the move that follows stays
  // on one volume and so replaces the destination in one step.
  char temporary[MAX_PATH] = {};
  if (!GetTempFileNameA(FolderOf(destination).c_str(), "tsu", 0, temporary)) return Placement::kFailed;
  if (!g_packer.NqUnpackUI(package.c_str(), temporary)) {
    DeleteFileA(temporary);
    return Placement::kUnpackFailed;
  }
  if (!MoveFileExA(temporary, destination.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);  // callers tell a file in use from other failures
    return !replaceExisting && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? Placement::kKept
                                                                                             : Placement::kFailed;
  }
  return Placement::kPlaced;
}

bool ReplaceWithFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
