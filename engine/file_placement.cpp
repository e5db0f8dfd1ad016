#include "file_placement.h"

#include <windows.h>

#include "installation.h"
#include "plugin_binding.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Unpacks the entry into a fresh temporary file in the destination's folder.
// True with its path in `temporary`; *unpackFailed tells a package that does
// not unpack from a folder that takes no new file.
bool UnpackBeside(const std::string& package, const std::string& destination, char (&temporary)[MAX_PATH],
                  bool* unpackFailed) {
  *unpackFailed = false;
  if (!GetTempFileNameA(FolderOf(destination).c_str(), "tsu", 0, temporary)) return false;
  if (g_packer.NqUnpackUI(package.c_str(), temporary)) return true;
  DeleteFileA(temporary);
  *unpackFailed = true;
  return false;
}

}  // namespace

Placement PlaceFromPackage(const std::string& package, const std::string& destination, bool replaceExisting) {
  if (replaceExisting) {
    // The package library writes the entry beside the destination and
    // replaces it in one MoveFileExA once the whole package has been read and
    // checked, so the entry is unpacked straight to its place: a temporary
    // file of our own would cost one more file and one more move per file.
    if (g_packer.NqUnpackUI(package.c_str(), destination.c_str())) return Placement::kPlaced;
    // It does not say what failed. Unpacking into a file of our own tells a
    // damaged package from a place that takes no file; the destination stays
    // as it was in either case.
    // The trial's own move says why the place takes no file (a file in use
    // is told apart by the caller from the last error).
    char temporary[MAX_PATH] = {};
    bool unpackFailed = false;
    if (!UnpackBeside(package, destination, temporary, &unpackFailed))
      return unpackFailed ? Placement::kUnpackFailed : Placement::kFailed;
    if (MoveFileExA(temporary, destination.c_str(), MOVEFILE_REPLACE_EXISTING)) return Placement::kPlaced;
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
    return Placement::kFailed;
  }

  // Never replacing: a file that appears at the destination while the entry
  // is unpacked must win, which only a move without replace can promise.
  if (FileExists(destination)) return Placement::kKept;
  char temporary[MAX_PATH] = {};
  bool unpackFailed = false;
  if (!UnpackBeside(package, destination, temporary, &unpackFailed))
    return unpackFailed ? Placement::kUnpackFailed : Placement::kFailed;
  if (!MoveFileExA(temporary, destination.c_str(), 0)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);  // callers tell a file in use from other failures
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placement::kKept : Placement::kFailed;
  }
  return Placement::kPlaced;
}

bool ReplaceWithFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
