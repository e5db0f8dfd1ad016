/*
 * Wraps the Windows ANSI file calls the engine needs: existence and size queries that avoid folder
 * searches, folder creation with missing parents, shell removal of the work folder, and whole-file
 * reads and writes. The functions share no state, and each answers from one or a few API calls on
 * the path it is given. Paths with "*" or "?" are turned away before any call that would treat
 * them as patterns. WriteWholeFile goes through a ".new" file beside the target, so a failed write
 * leaves the target as it was.
 */
#include "file_system.h"

#include <windows.h>
#include <shellapi.h>

#include "path_rules.h"
#include "scoped_handle.h"

namespace tess::engine {

namespace {

// Both characters are refused by the helpers below that would otherwise hand a pattern to Windows.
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
  // GetLongPathNameA returns the size it needs, which is at least the buffer's size, when the long
  // path does not fit; that case and failure both give an empty string.
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

long long FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 give 4294967301.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void CreateFolderWithParents(const std::string& path) {
  // An existing folder ends the recursion, so only the missing tail of the path is made, from the
  // top down.
  if (!tess::IsAbsoluteWindowsPath(path) || HasWildCards(path) || FileExists(path)) return;
  const size_t slash = path.find_last_of('\\');
  // "X:\" and "\\server\share" are never made here.
  if (slash != std::string::npos && slash > 2) CreateFolderWithParents(path.substr(0, slash));
  // The result is ignored: a folder that already exists, or a failure, is left to whatever uses
  // the folder next.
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
  // The operation's result is not checked, so the function reports 1 whatever was deleted.
  SHFileOperationA(&op);
  return 1;
}

bool ReplaceWithFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool ReadWholeFile(const std::string& path, unsigned long maxBytes, std::string* out) {
  out->clear();
  tess::ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  LARGE_INTEGER size{};
  // The size is checked before anything is allocated, so a file over maxBytes costs no buffer.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(maxBytes)) return false;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips ReadFile and gives an empty string with true; a read shorter than the size
  // fails.
  if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size()))
    return false;
  *out = std::move(bytes);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  DWORD error = ERROR_SUCCESS;
  {
    tess::ScopedFile file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    if ((!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                            written != bytes.size())) ||
        !FlushFileBuffers(file.get())) {
      // A short write can leave no error code, so ERROR_WRITE_FAULT gives the caller a reason.
      error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    }
  }
  // The handle was closed when the scope above ended, before the move renames the new file over
  // the old one.
  if (error == ERROR_SUCCESS) {
    if (MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    error = GetLastError();
  }
  // The error was saved first because DeleteFileA may change the last error; it is restored here
  // for the caller.
  DeleteFileA(fresh.c_str());
  SetLastError(error);
  return false;
}

}  // namespace tess::engine
