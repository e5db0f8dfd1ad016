#include "staged_file.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <vector>

#include "final_path.h"

namespace tspend {
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

// For report lines only; a character the code page lacks shows as "?".
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), &narrow[0], n,
                      nullptr, nullptr);
  return narrow;
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// "C:" alone names the current folder on that drive; its root is "C:\".
std::wstring OpenableFolder(const std::wstring& folder) {
  return !folder.empty() && folder.back() == L':' ? folder + L"\\" : folder;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// GetLongPathNameW of an existing path; "" with the error in `code`.
std::wstring LongPath(const std::wstring& path, DWORD* code) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      *code = GetLastError();
      return std::wstring();
    }
    if (n < buffer.size()) return WithoutTrailingBackslash(std::wstring(buffer.data(), n));
    buffer.resize(n + 1);
  }
}

// The system's final path of an open handle, in DOS spelling; "" with the
// error in `code`.
std::wstring FinalPath(HANDLE handle, DWORD* code) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      *code = GetLastError();
      return std::wstring();
    }
    if (n < buffer.size()) return DosPathOfFinalPath(std::wstring(buffer.data(), n));
    buffer.resize(n + 1);
  }
}

std::string Failed(const char* what, DWORD code) { return std::string(what) + " (error " + std::to_string(code) + ")"; }

StagedOpen OpenFailed(DWORD code, const char* what, std::string* detail) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return StagedOpen::kMissing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
      return StagedOpen::kInUse;
    default:
      *detail = Failed(what, code);
      return StagedOpen::kFailed;
  }
}

StagedOpen Refused(const std::string& why, std::string* detail) {
  *detail = why;
  return StagedOpen::kRefused;
}

}  // namespace

StagedOpen StagedFile::Open(const std::string& from, bool for_move, std::string* detail) {
  const std::wstring path = Wide(from);
  const std::wstring folder = FolderOfPath(path);
  if (path.empty() || folder.empty()) return Refused("FROM is not a plain absolute path", detail);

  // No delete sharing: while this program holds them, neither the folder nor
  // the file can be renamed away, deleted or have a link put in its place.
  folder_.reset(CreateFileW(OpenableFolder(folder).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                            FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder_) return OpenFailed(GetLastError(), "cannot open FROM's folder", detail);
  const DWORD access = for_move ? DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE : FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  const DWORD share = for_move ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  file_.reset(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file_) return OpenFailed(GetLastError(), "cannot open FROM", detail);

  BY_HANDLE_FILE_INFORMATION folder_info = {};
  BY_HANDLE_FILE_INFORMATION file_info = {};
  if (!GetFileInformationByHandle(folder_.get(), &folder_info) ||
      !GetFileInformationByHandle(file_.get(), &file_info)) {
    *detail = Failed("cannot read FROM", GetLastError());
    return StagedOpen::kFailed;
  }
  if (folder_info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return Refused("FROM's folder is a link or junction", detail);
  // A link would be moved as a link and leave the target name pointing
  // wherever the user chose.
  if (file_info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Refused("FROM is a link or junction", detail);
  if (file_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Refused("FROM is not a plain file", detail);
  // The final name would share its bytes with a file elsewhere.
  if (file_info.nNumberOfLinks > 1) return Refused("FROM has a second name (a hard link)", detail);

  // Where the system says the opened file and folder are, against the long
  // name of what the record names: a link the system followed although asked
  // not to shows here.
  DWORD code = 0;
  const std::wstring long_from = LongPath(path, &code);
  if (long_from.empty()) {
    *detail = Failed("cannot read FROM's long name", code);
    return StagedOpen::kFailed;
  }
  final_path_ = FinalPath(file_.get(), &code);
  const std::wstring folder_final = final_path_.empty() ? std::wstring() : FinalPath(folder_.get(), &code);
  if (folder_final.empty()) {
    *detail = Failed("cannot read FROM's final path", code);
    return StagedOpen::kFailed;
  }
  if (!SamePathText(final_path_, long_from))
    return Refused("FROM leads to another file (" + Narrow(final_path_) + ")", detail);
  if (!SamePathText(folder_final, FolderOfPath(final_path_)))
    return Refused("FROM's folder leads elsewhere (" + Narrow(folder_final) + ")", detail);
  const std::wstring name = NameOfPath(final_path_);
  if (name.size() < 2 || name[0] != L'$') return Refused("FROM is not a \"$\" file", detail);
  return StagedOpen::kReady;
}

StagedOpen StagedFile::CheckTarget(const std::string& to, std::string* detail) {
  const std::wstring path = Wide(to);
  const std::wstring expected = FolderOfPath(final_path_) + L"\\" + NameOfPath(final_path_).substr(1);
  // The long name of what exists: the whole path, or its folder and the name
  // as written when no file has that name yet.
  DWORD code = 0;
  std::wstring long_to = LongPath(path, &code);
  if (long_to.empty() && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) {
    const std::wstring long_folder = LongPath(OpenableFolder(FolderOfPath(path)), &code);
    if (!long_folder.empty()) long_to = long_folder + L"\\" + NameOfPath(path);
  }
  if (long_to.empty()) {
    *detail = Failed("cannot read TO's long name", code);
    return StagedOpen::kFailed;
  }
  if (!SamePathText(long_to, expected)) return Refused("TO leads to another file (" + Narrow(long_to) + ")", detail);
  to_name_ = NameOfPath(path);
  return StagedOpen::kReady;
}

MoveResult StagedFile::Move(unsigned long* error) {
  // kernelbase's SetFileInformationByHandle(FileRenameInfo) takes only a full
  // path under Wine, which would be looked up again; NtSetInformationFile
  // takes the name relative to the held folder everywhere.
  const size_t name_bytes = to_name_.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = folder_.get();
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(to_name_.begin(), to_name_.end(), info->FileName);
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status = NtSetInformationFile(file_.get(), &io, info, static_cast<ULONG>(buffer.size()),
                                               FileRenameInformation);
  if (status >= 0) return MoveResult::kMoved;
  const DWORD code = RtlNtStatusToDosError(status);
  *error = code;
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_USER_MAPPED_FILE:
      return MoveResult::kInUse;
    case ERROR_FILE_NOT_FOUND:
      return MoveResult::kMissing;
    default:
      return MoveResult::kFailed;
  }
}

}  // namespace tspend
