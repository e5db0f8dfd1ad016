// POSIX system calls beneath the portable kernel layer, for the native build
// (the publisher's tool on Linux, the sanitizer tests, fuzzing, benchmarks).
// Where Win32 behaves differently from POSIX in a way callers can see, this
// file follows Win32: files are never folders, a file without write
// permission is read-only even for the superuser, "." and ".." come first in
// a folder listing, moving onto an existing name fails.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "kernel_platform.h"

namespace nqk::platform {
namespace {

// Win32 codes that the layer passes through unchanged.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
// kGenericAll counts as both reading and writing in AccessFlags, so 0x10000000 alone opens O_RDWR.
constexpr uint32_t kGenericAll = 0x10000000u;
// Win32 dispositions that DispositionFlags maps beside the layer's own two codes; for example 1
// (create new) becomes O_CREAT | O_EXCL.
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4,
                   kTruncateExisting = 5;
// Accepted by SetFilePointer as a start origin beside NQK_ORIGIN_BEGIN.
constexpr uint32_t kFileBegin = 0;
// GetAttributes reports this bit for every existing path that is not a folder.
constexpr uint32_t kFileAttributeArchive = 0x20;

// Owns one descriptor and closes it when the scope ends, unless release() has handed it on, so
// each early return in the open paths closes what was opened; copying is deleted so no descriptor
// is closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind so the destructor skips close; called only on the success path, to return the
  // descriptor as the handle.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Handles are descriptors widened to intptr_t, so narrowing back gives the same value that open
// returned.
int AsFd(intptr_t handle) { return static_cast<int>(handle); }

// The three layer codes map directly; any other value is read as Win32 generic bits, so 0xC0000000
// (read and write) gives O_RDWR. A value with none of the three generic bits returns false, which
// OpenFile reports as EINVAL.
bool AccessFlags(uint32_t access, int* flags) {
  switch (access) {
    case NQK_ACCESS_READ: *flags = O_RDONLY; return true;
    case NQK_ACCESS_WRITE: *flags = O_WRONLY; return true;
    case NQK_ACCESS_READWRITE: *flags = O_RDWR; return true;
    default: break;
  }
  const bool read = (access & (kGenericRead | kGenericAll)) != 0;
  const bool write = (access & (kGenericWrite | kGenericAll)) != 0;
  if (read && write) *flags = O_RDWR;
  else if (read) *flags = O_RDONLY;
  else if (write) *flags = O_WRONLY;
  else return false;
  return true;
}

// Layer and Win32 codes share cases, so NQK_CREATE_ALWAYS and 2 both give O_CREAT | O_TRUNC; an
// unknown disposition returns false.
bool DispositionFlags(uint32_t disposition, int* flags) {
  switch (disposition) {
    case NQK_CREATE_ALWAYS:
    case kCreateAlways: *flags = O_CREAT | O_TRUNC; return true;
    case NQK_OPEN_EXISTING:
    case kOpenExisting: *flags = 0; return true;
    case kCreateNew: *flags = O_CREAT | O_EXCL; return true;
    case kOpenAlways: *flags = O_CREAT; return true;
    case kTruncateExisting: *flags = O_TRUNC; return true;
    default: return false;
  }
}

// Only the owner's write bit decides, so mode 0644 is writable and 0444 is read-only whatever the
// group and other bits say.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// A regular file without write permission counts as read-only, as the
// read-only attribute does on Windows, whoever asks.
bool ExistingIsReadOnly(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode);
}

// Refuses impossible fields before timegm, which would otherwise roll them over: 30 February 2024
// is refused, not moved to 1 March. Leap years follow the Gregorian rule, so 2000 has 29 February
// and 1900 does not.
bool ValidCalendar(const NqkTime& t) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return false;
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  const int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// struct tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 become month 1
// and year 2024.
void ToRecord(const struct tm& tm, NqkTime* time) {
  time->second = tm.tm_sec;
  time->minute = tm.tm_min;
  time->hour = tm.tm_hour;
  time->day = tm.tm_mday;
  time->month = tm.tm_mon + 1;
  time->year = tm.tm_year + 1900;
  time->day_of_week = tm.tm_wday;
}

// A read-only file is refused before open, so the superuser, whom open would let through, fails
// here too; -1 is what Fd treats as holding nothing.
int OpenForTimes(const char* path) {
  if (ExistingIsReadOnly(path)) return -1;
  return open(path, O_WRONLY | O_CLOEXEC);
}

// Lives on the heap, and its address is the search handle; dots_given runs 0, 1, 2 as "." and ".."
// are handed out.
struct Search {
  DIR* dir;
  int dots_given;  // "." and ".." are listed first, as Win32 lists them
};

// The first two calls give "." and then "..", whatever readdir would list; after that the real dot
// entries are skipped so that neither name appears twice. A false return means readdir gave
// nothing more.
bool NextName(Search* search, std::string* name) {
  if (search->dots_given < 2) {
    name->assign(search->dots_given == 0 ? "." : "..");
    ++search->dots_given;
    return true;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(search->dir);
    if (entry == nullptr) return false;
    const std::string n = entry->d_name;
    if (n == "." || n == "..") continue;
    *name = n;
    return true;
  }
}

}  // namespace

// A backslash is an ordinary character in a POSIX name, not a separator.
bool IsPathSeparator(char c) { return c == '/'; }

// Steps in order: map both codes (EINVAL if either is unknown), refuse writing to a read-only
// file, open, then refuse a folder. Files it creates get 0666, less the umask.
intptr_t OpenFile(const char* path, uint32_t access, uint32_t disposition) {
  int access_flags = 0, disposition_flags = 0;
  if (!AccessFlags(access, &access_flags) || !DispositionFlags(disposition, &disposition_flags)) {
    errno = EINVAL;
    return kInvalidHandle;
  }
  // A path that does not exist passes, so that creating a new file is left to open.
  if (access_flags != O_RDONLY && ExistingIsReadOnly(path)) {
    errno = EACCES;
    return kInvalidHandle;
  }
  Fd fd(open(path, access_flags | disposition_flags | O_CLOEXEC, 0666));
  if (fd.get() < 0) return kInvalidHandle;
  struct stat st;
  // Opening a folder read-only succeeds on POSIX, so folders are refused only after the open; Fd
  // closes the descriptor on this return.
  if (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return kInvalidHandle;
  return fd.release();
}

// O_CREAT | O_EXCL never follows a final link, so even a link to nowhere makes the open fail;
// O_NOFOLLOW makes the same holds when the flags are read alone.
intptr_t OpenNewFile(const char* path) {
  const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd < 0 ? kInvalidHandle : fd;
}

// The open itself is checked, not the path beforehand, so the type tested by fstat is that of the
// file actually opened.
intptr_t OpenRegularFileNoFollow(const char* path) {
  // Non-blocking, so that a pipe planted there cannot stall the open.
  Fd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kInvalidHandle;
  const int flags = fcntl(fd.get(), F_GETFL);
  // After the regular-file check, blocking is turned back on, so later reads behave as ordinary
  // reads.
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return kInvalidHandle;
  return fd.release();
}

bool CloseFile(intptr_t handle) { return close(AsFd(handle)) == 0; }

// read() may return fewer bytes than asked; the loop repeats until `length` bytes have arrived or
// the end of the file is reached, and EINTR is retried. On an error, *read still holds the count
// already read.
bool ReadFile(intptr_t handle, void* buffer, uint32_t length, uint32_t* read) {
  // A regular file delivers everything up to its end, as one Win32 read does.
  uint32_t total = 0;
  while (total < length) {
    const ssize_t got = ::read(AsFd(handle), static_cast<char*>(buffer) + total, length - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      *read = total;
      return false;
    }
    // End of file ends the read with success: asking for 4096 bytes with 100 left gives *read =
    // 100 and true.
    if (got == 0) break;
    total += static_cast<uint32_t>(got);
  }
  *read = total;
  return true;
}

// Repeats partial writes until all `length` bytes are written; on an error, *written holds what
// went out before it.
bool WriteFile(intptr_t handle, const void* buffer, uint32_t length, uint32_t* written) {
  uint32_t total = 0;
  while (total < length) {
    const ssize_t put =
        ::write(AsFd(handle), static_cast<const char*>(buffer) + total, length - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      *written = total;
      return false;
    }
    total += static_cast<uint32_t>(put);
  }
  *written = total;
  return true;
}

// The base is the current position, the file length, or 0; the target is checked before lseek, so
// a refused move leaves the position as it was. For example, NQK_ORIGIN_END with -10 on a 100-byte
// file moves to 90.
bool SetFilePointer(intptr_t handle, int32_t distance, uint32_t origin, uint32_t* position) {
  const int fd = AsFd(handle);
  int64_t base = 0;
  if (origin == NQK_ORIGIN_CURRENT) {
    const off_t current = lseek(fd, 0, SEEK_CUR);
    if (current < 0) return false;
    base = current;
  } else if (origin == NQK_ORIGIN_END) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    base = st.st_size;
  } else if (origin != NQK_ORIGIN_BEGIN && origin != kFileBegin) {
    errno = EINVAL;
    return false;
  }
  // Win32 refuses, without moving, a position before the start or beyond 32 bits.
  const int64_t target = base + distance;
  // For example, base 0xFFFFFFF0 plus 0x20 goes beyond 32 bits; it is refused with the all-ones
  // position that Win32 reports.
  if (target < 0 || target > 0xFFFFFFFFll) {
    *position = 0xFFFFFFFFu;
    errno = EINVAL;
    return false;
  }
  if (lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return false;
  *position = static_cast<uint32_t>(target);
  return true;
}

// Takes a full 64-bit offset, for files beyond the reach of SetFilePointer.
bool SeekTo(intptr_t handle, uint64_t offset) {
  return lseek(AsFd(handle), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool FileLength(intptr_t handle, uint64_t* length) {
  struct stat st;
  if (fstat(AsFd(handle), &st) != 0) return false;
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

// ftruncate cuts or zero-extends the file, and the position is then put at the new end, matching
// the Win32 version, which cuts at the position.
bool SetEndOfFileAt(intptr_t handle, uint64_t length) {
  return ftruncate(AsFd(handle), static_cast<off_t>(length)) == 0 && SeekTo(handle, length);
}

// Follows links. A folder gives only the directory bit; a file gives the archive bit plus
// read-only when the owner cannot write, so mode 0444 gives 0x20 | NQK_ATTRIBUTE_READONLY.
uint32_t GetAttributes(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return NQK_ATTRIBUTE_INVALID;
  if (S_ISDIR(st.st_mode)) return NQK_ATTRIBUTE_DIRECTORY;
  return kFileAttributeArchive | (IsReadOnlyMode(st.st_mode) ? NQK_ATTRIBUTE_READONLY : 0u);
}

// Setting read-only removes all three write bits; clearing it gives back only the owner's. The
// mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits before
// chmod.
bool SetAttributes(const char* path, uint32_t attributes) {
  // Only the read-only bit has a POSIX meaning: the write permissions.
  struct stat st;
  if (stat(path, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & NQK_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  return chmod(path, mode) == 0;
}

// The exclusive create fails when the destination exists, and the new file takes the source's
// permission bits. Data moves in 256 KiB chunks through ReadFile and WriteFile until a read
// returns nothing.
bool CopyFileNoReplace(const char* source, const char* destination) {
  Fd in(open(source, O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat st;
  if (fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  Fd out(open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
  if (out.get() < 0) return false;
  static constexpr size_t kChunk = 256 * 1024;
  char* buffer = new (std::nothrow) char[kChunk];
  bool ok = buffer != nullptr;
  while (ok) {
    uint32_t got = 0, put = 0;
    if (!ReadFile(in.get(), buffer, kChunk, &got)) ok = false;
    else if (got == 0) break;
    else if (!WriteFile(out.get(), buffer, got, &put)) ok = false;
  }
  delete[] buffer;
  if (close(out.release()) != 0) ok = false;
  // This line is reached only after the exclusive create succeeded, so the file removed is always
  // the one this call made.
  if (!ok) unlink(destination);
  return ok;
}

// unlink needs only write permission on the folder; refusing read-only files makes removal fail as
// it does on Windows.
bool RemoveFile(const char* path) {
  if (ExistingIsReadOnly(path)) {
    errno = EACCES;
    return false;
  }
  return unlink(path) == 0;
}

// RENAME_NOREPLACE checks and moves in one step. EINVAL or ENOSYS means the flag is not supported
// there; the fallback checks with lstat, so that even a dangling link at the target counts as
// present, and then renames.
bool MoveFileNoReplace(const char* old_path, const char* new_path) {
  if (renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace flag: check first.
  struct stat st;
  if (lstat(new_path, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(old_path, new_path) == 0;
}

// rename replaces an existing file on its own; the two checks before it give the refusals the
// Win32 version gives for a read-only file or a folder at the destination.
bool MoveReplacing(const char* source, const char* destination) {
  if (ExistingIsReadOnly(destination)) {
    errno = EACCES;
    return false;
  }
  struct stat st;
  if (stat(destination, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return rename(source, destination) == 0;
}

// The new folder gets 0777, less the umask.
bool MakeFolder(const char* path) { return mkdir(path, 0777) == 0; }

bool RemoveFolder(const char* path) { return rmdir(path) == 0; }

// Follows links. A stat failure other than "not there", such as EACCES on a parent folder, is
// reported as kRegularFile, so the path counts as taken.
PathKind QueryPathKind(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? PathKind::kMissing : PathKind::kRegularFile;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kRegularFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

// lstat reports a link as a link, neither regular nor a folder, so it falls through to kOther;
// errors other than "not there" are kOther too.
PathKind QueryEntryKind(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? PathKind::kMissing : PathKind::kOther;
  }
  if (S_ISREG(st.st_mode)) return PathKind::kRegularFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

// The device and inode pair identifies a file, so hard links and a symbolic link with its target
// compare equal.
bool SameExistingFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint32_t ProcessNumber() { return static_cast<uint32_t>(getpid()); }

// The first name is always "." from NextName, so its result is not checked. The handle owns a heap
// Search and must be given to FindClose.
bool FindFirst(const std::string& folder, intptr_t* handle, std::string* name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  Search* search = new (std::nothrow) Search{dir, 0};
  if (search == nullptr) {
    closedir(dir);
    return false;
  }
  NextName(search, name);
  *handle = reinterpret_cast<intptr_t>(search);
  return true;
}

bool FindNext(intptr_t handle, std::string* name) {
  return NextName(reinterpret_cast<Search*>(handle), name);
}

// Frees the Search, so the handle is invalid afterwards even when closedir fails.
bool FindClose(intptr_t handle) {
  Search* search = reinterpret_cast<Search*>(handle);
  const bool ok = closedir(search->dir) == 0;
  delete search;
  return ok;
}

// A zero size asks for one byte, so the result is never the null-or-unique pointer that calloc may
// give for zero.
void* GlobalAllocZeroed(uint32_t size) { return calloc(1, size == 0 ? 1 : size); }

void GlobalRelease(void* block) { free(block); }

// Fills the calendar fields in the local time zone, to whole seconds.
void LocalNow(NqkTime* time) {
  const time_t now = ::time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  ToRecord(tm, time);
}

// The file must be writable, as in the Win32 version, so a read-only file fails. The modification
// time is given as UTC fields.
bool GetLastWriteTime(const char* path, NqkTime* time) {
  Fd fd(OpenForTimes(path));
  if (fd.get() < 0) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return false;
  struct tm tm;
  if (gmtime_r(&st.st_mtime, &tm) == nullptr) return false;
  ToRecord(tm, time);
  return true;
}

// Fields are taken as UTC through timegm, the nanoseconds are 0, and UTIME_OMIT leaves the access
// time as it is.
bool SetLastWriteTime(const char* path, const NqkTime& time) {
  Fd fd(OpenForTimes(path));
  if (fd.get() < 0 || !ValidCalendar(time)) return false;
  struct tm tm = {};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {timegm(&tm), 0}};
  return futimens(fd.get(), times) == 0;
}

// On a terminal, canonical input and echo are switched off for one byte and the settings are then
// restored; redirected input is read as it is. End of input or an error gives -1, and a key that
// sends several bytes yields one byte per call.
int32_t ReadKeyNoEcho() {
  unsigned char c = 0;
  struct termios saved;
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ssize_t got;
  do {
    got = ::read(STDIN_FILENO, &c, 1);
  } while (got < 0 && errno == EINTR);
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? c : -1;
}

// Repeats partial writes and retries EINTR; any other error drops the rest silently.
void WriteStandardOutput(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, text, length);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += put;
    length -= static_cast<size_t>(put);
  }
}

}  // namespace nqk::platform
