/*
 * Wraps the Windows calls the pending-move program needs. It finds its own folder and the Windows
 * and system folders, spelled as the full paths the record rules compare. It also reads, replaces
 * and deletes the move list. Reading is capped by size and done in one call. Replacing writes a
 * new file beside the list, flushes it and renames it over the list, so the list on disk is always
 * a complete version.
 */
#include "file_moves.h"

#include <windows.h>

#include "scoped_handle.h"

namespace tspend {
namespace {

// 1 MiB, that is 1048576 bytes; checked before the buffer is allocated.
constexpr DWORD kMaxListBytes = 1024 * 1024;

std::string ErrorText(const char* what, const std::string& path, DWORD code) {
  // For example, ("cannot open", "D:\app\tspend.cfg", 5) gives "cannot open D:\app\tspend.cfg
  // (error 5)".
  return std::string(what) + " " + path + " (error " + std::to_string(code) + ")";
}

std::string SystemFolder(UINT (WINAPI* get)(LPSTR, UINT)) {
  char buffer[MAX_PATH + 1] = {};
  const UINT n = get(buffer, sizeof(buffer));
  // On success these calls return the length without the terminating zero; when the buffer is too
  // small they return the size they need. So n >= sizeof(buffer) means the folder did not fit.
  if (n == 0 || n >= sizeof(buffer)) return std::string();
  // Passed through FullFolderPath so that "C:\" becomes "C:", matching the other allowed folders.
  return FullFolderPath(buffer);
}

}  // namespace

std::string ProgramFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  // A truncated name returns n equal to the buffer size, which counts as failure.
  if (n == 0 || n >= sizeof(buffer)) return std::string();
  return FolderOf(buffer);
}

std::string FullFolderPath(const std::string& folder) {
  if (folder.empty()) return std::string();
  char buffer[MAX_PATH + 1] = {};
  // A relative folder is resolved against the current directory; "D:\app\" comes back with its
  // backslash, which is removed below.
  const DWORD n = GetFullPathNameA(folder.c_str(), sizeof(buffer), buffer, nullptr);
  if (n == 0 || n >= sizeof(buffer)) return std::string();
  return WithoutTrailingBackslash(buffer);
}

AllowedFolders ReadAllowedFolders(const std::string& full_install_dir) {
  AllowedFolders folders;
  // Not made full again here: the caller passes a path that is already full.
  folders.install = full_install_dir;
  folders.windows = SystemFolder(GetWindowsDirectoryA);
  folders.system = SystemFolder(GetSystemDirectoryA);
  return folders;
}

ListRead ReadListFile(const std::string& path, std::string* text, std::string* error) {
  // Sharing read and write lets the list be opened even while another process has it open for
  // writing.
  tess::ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    // Only a missing file in an existing folder means "nothing pending"; a
    // missing install directory is a wrong argument.
    if (code == ERROR_FILE_NOT_FOUND) return ListRead::kMissing;
    *error = ErrorText("cannot open", path, code);
    return ListRead::kFailed;
  }
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) {
    *error = ErrorText("cannot read", path, GetLastError());
    return ListRead::kFailed;
  }
  if (size.QuadPart > kMaxListBytes) {
    *error = "the list " + path + " is larger than 1 MiB";
    return ListRead::kFailed;
  }
  // An empty file gives empty text and kRead; ReadFile is skipped in that case, since &(*text)[0]
  // needs at least one character.
  text->assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!text->empty() && (!ReadFile(file.get(), &(*text)[0], static_cast<DWORD>(text->size()), &got, nullptr) ||
                         got != text->size())) {
    *error = ErrorText("cannot read", path, GetLastError());
    return ListRead::kFailed;
  }
  return ListRead::kRead;
}

bool ReplaceListFile(const std::string& path, const std::string& text, std::string* error) {
  // For "D:\app\tspend.cfg" the new file is "D:\app\tspend.cfg.new".
  const std::string fresh = path + ".new";
  // The folder is writable by the user: whatever sits at the new file's name
  // goes first, and CREATE_NEW then refuses anything that appears meanwhile,
  // so the write can never land in a file a link points at.
  DeleteFileA(fresh.c_str());
  {
    // Share mode 0 keeps others out of the new file until it is closed at the end of this block,
    // and it must be closed before MoveFileExA can rename it.
    tess::ScopedFile file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (!file) {
      *error = ErrorText("cannot create", fresh, GetLastError());
      return false;
    }
    DWORD written = 0;
    if ((!text.empty() &&
         (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
          written != text.size())) ||
        !FlushFileBuffers(file.get())) {
      *error = ErrorText("cannot write", fresh, GetLastError());
      // The handle is given up first, since a file still held open without delete sharing cannot
      // be deleted.
      file.reset();
      DeleteFileA(fresh.c_str());
      return false;
    }
  }
  // Write-through makes the call return only once the rename is on disk.
  if (!MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = ErrorText("cannot replace", path, GetLastError());
    DeleteFileA(fresh.c_str());
    return false;
  }
  return true;
}

bool DeleteListFile(const std::string& path, std::string* error) {
  if (DeleteFileA(path.c_str())) return true;
  const DWORD code = GetLastError();
  // Other failures, such as a missing folder or a refused delete, are reported.
  if (code == ERROR_FILE_NOT_FOUND) return true;
  *error = ErrorText("cannot delete", path, code);
  return false;
}

}  // namespace tspend
