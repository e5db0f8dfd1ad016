// Win32 system calls beneath the portable kernel layer.
#include <windows.h>
#include <conio.h>

#include "kernel_platform.h"
#include "scoped_handle.h"

namespace nqk::platform {
namespace {

// INVALID_HANDLE_VALUE is (HANDLE)-1, so a failed CreateFileA passed through FromHandle equals
// kInvalidHandle.
HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t FromHandle(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// The access, share and disposition arguments of CreateFileA.
struct Translated {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

// The layer's own codes; anything else is already a Win32 code (no sharing).
Translated Translate(uint32_t access, uint32_t disposition) {
  // A value that is not a layer code is passed on unchanged, without sharing. Layer reads share
  // reading; layer writes, and read-write, share only writing.
  Translated t{access, 0, disposition};
  switch (access) {
    case NQK_ACCESS_READ: t = {GENERIC_READ, FILE_SHARE_READ, 0}; break;
    case NQK_ACCESS_WRITE: t = {GENERIC_WRITE, FILE_SHARE_WRITE, 0}; break;
    case NQK_ACCESS_READWRITE: t = {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, 0}; break;
    default: break;
  }
  // Always sets the disposition, overwriting the 0 that the access cases stored.
  switch (disposition) {
    case NQK_CREATE_ALWAYS: t.disposition = CREATE_ALWAYS; break;
    case NQK_OPEN_EXISTING: t.disposition = OPEN_EXISTING; break;
    default: t.disposition = disposition; break;
  }
  return t;
}

DWORD TranslateOrigin(uint32_t origin) {
  switch (origin) {
    case NQK_ORIGIN_CURRENT: return FILE_CURRENT;
    case NQK_ORIGIN_BEGIN: return FILE_BEGIN;
    case NQK_ORIGIN_END: return FILE_END;
    default: return origin;
  }
}

void ToRecord(const SYSTEMTIME& st, NqkTime* time) {
  time->second = st.wSecond;
  time->minute = st.wMinute;
  time->hour = st.wHour;
  time->day = st.wDay;
  time->month = st.wMonth;
  time->year = st.wYear;
  time->day_of_week = st.wDayOfWeek;
}

// SYSTEMTIME fields are unsigned 16-bit, so a larger value would wrap: year 65537 would become 1.
// Checking the calendar is left to SystemTimeToFileTime.
bool InWordRange(int32_t v) { return v >= 0 && v <= 0xFFFF; }

// Windows refuses to write to a file with the read-only attribute whoever
// asks; Wine running as root lets the open through. Checked here so that both
// answer alike (on Windows the system's own refusal comes first).
bool IsReadOnlyFile(const char* path) {
  // A missing path gives false, so creating a new file is not stopped; a read-only folder does not
  // count.
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The specific data rights count as well as the generic ones, so a raw Win32 access code that asks
// for FILE_APPEND_DATA is also checked.
bool WantsWrite(DWORD access) {
  return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
}

// File times need write access without sharing (and attribute reads, which
// GENERIC_WRITE alone does not grant on NT).
tess::ScopedFile OpenForTimes(const char* path) {
  if (IsReadOnlyFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return tess::ScopedFile();
  }
  // Share mode 0 makes the open fail while another handle to the file is open.
  return tess::ScopedFile(CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The read-only check runs only when the translated access asks for writing.
intptr_t OpenFile(const char* path, uint32_t access, uint32_t disposition) {
  const Translated t = Translate(access, disposition);
  if (WantsWrite(t.access) && IsReadOnlyFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidHandle;
  }
  return FromHandle(
      CreateFileA(path, t.access, t.share, nullptr, t.disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

intptr_t OpenNewFile(const char* path) {
  // CREATE_NEW fails on anything there, a symbolic link included.
  return FromHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Opens a link itself, not its target, and then refuses anything not on disk (pipes, consoles),
// any reparse point, and folders.
intptr_t OpenRegularFileNoFollow(const char* path) {
  tess::ScopedFile h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h || GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    return kInvalidHandle;
  }
  return FromHandle(h.release());
}

bool CloseFile(intptr_t handle) { return CloseHandle(AsHandle(handle)) != FALSE; }

// One system call; for a disk file it returns up to `length` bytes, fewer only at the end.
bool ReadFile(intptr_t handle, void* buffer, uint32_t length, uint32_t* read) {
  DWORD got = 0;
  const BOOL ok = ::ReadFile(AsHandle(handle), buffer, length, &got, nullptr);
  *read = got;
  return ok != FALSE;
}

bool WriteFile(intptr_t handle, const void* buffer, uint32_t length, uint32_t* written) {
  DWORD put = 0;
  const BOOL ok = ::WriteFile(AsHandle(handle), buffer, length, &put, nullptr);
  *written = put;
  return ok != FALSE;
}

bool SetFilePointer(intptr_t handle, int32_t distance, uint32_t origin, uint32_t* position) {
  // Without a high part the system refuses positions beyond 32 bits; the
  // all-ones result is only a failure when an error is set.
  SetLastError(NO_ERROR);
  const DWORD pos = ::SetFilePointer(AsHandle(handle), distance, nullptr, TranslateOrigin(origin));
  *position = pos;
  // A real position of 0xFFFFFFFF comes back with no error set and counts as success.
  return !(pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

bool SeekTo(intptr_t handle, uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(AsHandle(handle), to, nullptr, FILE_BEGIN) != FALSE;
}

bool FileLength(intptr_t handle, uint64_t* length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle), &size)) return false;
  *length = static_cast<uint64_t>(size.QuadPart);
  return true;
}

// SetEndOfFile cuts or extends at the current position, so the seek comes first; the position
// stays at the new end.
bool SetEndOfFileAt(intptr_t handle, uint64_t length) {
  return SeekTo(handle, length) && SetEndOfFile(AsHandle(handle)) != FALSE;
}

uint32_t GetAttributes(const char* path) { return GetFileAttributesA(path); }

bool SetAttributes(const char* path, uint32_t attributes) {
  return SetFileAttributesA(path, attributes) != FALSE;
}

// TRUE makes the copy fail when the destination exists.
bool CopyFileNoReplace(const char* source, const char* destination) {
  return CopyFileA(source, destination, TRUE) != FALSE;
}

bool RemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }

// MoveFileA fails when `new_path` exists.
bool MoveFileNoReplace(const char* old_path, const char* new_path) {
  return MoveFileA(old_path, new_path) != FALSE;
}

bool MoveReplacing(const char* source, const char* destination) {
  if (IsReadOnlyFile(destination)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool MakeFolder(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool RemoveFolder(const char* path) { return RemoveDirectoryA(path) != FALSE; }

PathKind QueryPathKind(const char* path) {
  // Opening with no access tells devices and pipes from files and folders,
  // which the attributes alone do not.
  tess::ScopedFile h(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) {
    const DWORD error = GetLastError();
    // Any other open failure, such as a sharing refusal, is settled by the attributes below.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathKind::kMissing;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kRegularFile;
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK) return PathKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  // Open but unreadable information still counts as a file, so the path is treated as taken.
  if (!GetFileInformationByHandle(h.get(), &info)) return PathKind::kRegularFile;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory
                                                            : PathKind::kRegularFile;
}

PathKind QueryEntryKind(const char* path) {
  // A reparse point (symbolic link, junction) is opened itself, not its target.
  tess::ScopedFile h(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? PathKind::kMissing
                                                                           : PathKind::kOther;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // Pipes and devices, unreadable information and any reparse point are all kOther.
  if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return PathKind::kOther;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory
                                                            : PathKind::kRegularFile;
}

bool SameExistingFile(const char* a, const char* b) {
  // The volume and the file index identify a file whatever path reaches it.
  BY_HANDLE_FILE_INFORMATION info[2];
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    tess::ScopedFile h(CreateFileA(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h || !GetFileInformationByHandle(h.get(), &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

uint32_t ProcessNumber() { return GetCurrentProcessId(); }

// `folder` must end with a separator; "*.*" matches every name, and the system lists "." and ".."
// itself where they exist.
bool FindFirst(const std::string& folder, intptr_t* handle, std::string* name) {
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA((folder + "*.*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  *handle = FromHandle(h);
  name->assign(data.cFileName);
  return true;
}

bool FindNext(intptr_t handle, std::string* name) {
  WIN32_FIND_DATAA data;
  if (!FindNextFileA(AsHandle(handle), &data)) return false;
  name->assign(data.cFileName);
  return true;
}

bool FindClose(intptr_t handle) { return ::FindClose(AsHandle(handle)) != FALSE; }

// GPTR is a fixed, zero-filled block, so the pointer is usable directly.
void* GlobalAllocZeroed(uint32_t size) { return GlobalAlloc(GPTR, size); }

void GlobalRelease(void* block) { GlobalFree(block); }

// The milliseconds of the local time are dropped.
void LocalNow(NqkTime* time) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  ToRecord(st, time);
}

// FileTimeToSystemTime gives the last-write time as UTC fields.
bool GetLastWriteTime(const char* path, NqkTime* time) {
  tess::ScopedFile h = OpenForTimes(path);
  if (!h) return false;
  FILETIME written;
  SYSTEMTIME st;
  if (!GetFileTime(h.get(), nullptr, nullptr, &written)) return false;
  if (!FileTimeToSystemTime(&written, &st)) return false;
  ToRecord(st, time);
  return true;
}

// SystemTimeToFileTime refuses impossible dates such as 30 February and reads the fields as UTC;
// the null arguments leave the creation and access times unchanged.
bool SetLastWriteTime(const char* path, const NqkTime& time) {
  tess::ScopedFile h = OpenForTimes(path);
  if (!h) return false;
  if (!InWordRange(time.year) || !InWordRange(time.month) || !InWordRange(time.day) ||
      !InWordRange(time.hour) || !InWordRange(time.minute) || !InWordRange(time.second)) {
    return false;
  }
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(time.year);
  st.wMonth = static_cast<WORD>(time.month);
  st.wDay = static_cast<WORD>(time.day);
  st.wHour = static_cast<WORD>(time.hour);
  st.wMinute = static_cast<WORD>(time.minute);
  st.wSecond = static_cast<WORD>(time.second);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  return SetFileTime(h.get(), nullptr, nullptr, &ft) != FALSE;
}

// _getch reads one key without echo and waits for it.
int32_t ReadKeyNoEcho() { return _getch(); }

// One WriteFile call, whose partial write or failure is not retried.
void WriteStandardOutput(const char* text, size_t length) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(out, text, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace nqk::platform
