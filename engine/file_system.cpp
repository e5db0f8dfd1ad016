#include "file_system.h"

#include <windows.h>
#include <shellapi.h>

#include "path_rules.h"

namespace tess::engine {

namespace {

bool HasWildCards(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

}  // namespace

int FileExists(const std::string& path) {
  if (path.empty() || HasWildCards(path)) return 0;
  // For a path without wild cards this answers as a search for exactly that
  // path would, without the search: Wine scans the whole folder for each
  // search, which made a manifest of a thousand lines quadratic.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

std::string ExistingLongPath(const std::string& path) {
  if (path.empty() || HasWildCards(path)) return std::string();
  char buffer[MAX_PATH] = {};
  const DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

long long FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void CreateFolderWithParents(const std::string& path) {
  if (!tess::IsAbsoluteWindowsPath(path) || HasWildCards(path) || FileExists(path)) return;
  const size_t slash = path.find_last_of('\\');
  // "X:\" and "\\server\share" are never made here.
  if (slash != std::string::npos && slash > 2) CreateFolderWithParents(path.substr(0, slash));
  CreateDirectoryA(path.c_str(), nullptr);
}

int RemoveWorkDirectory(const std::string& workDir) {
  if (!tess::IsAbsoluteWindowsPath(workDir) || HasWildCards(workDir)) return 1;
  // The shell wants a list of paths ending with an empty one.
  std::string from = workDir;
  from.push_back('\0');
  from.push_back('\0');
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&op);
  return 1;
}

bool ReplaceWithFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace tess::engine
