/*
 * Implements the kernel layer's file services on top of kernel_platform.h. Plain functions pass a
 * system handle straight through and turn the platform's boolean results into the 1/0, -1 or
 * 0xFFFFFFFF codes of nqbundle.h. OpenFileEx sorts a path by its first nine characters and builds
 * an NqkFileEx whose kind then steers every Ex call: ordinary files go to the system, memory files
 * are served from the NqkMemoryObject named by the path, and device kinds are turned away. Folder
 * enumeration keeps its state in the caller's NqkFindRecord between FindFileList, FindNextFile and
 * CloseFindFile.
 */
#include "nqfileio.h"

#include <cstring>
#include <string>
#include <vector>

#include "kernel_platform.h"
#include "nqmemory.h"
#include "nqstring.h"

namespace nqk {
namespace {

using platform::kInvalidHandle;

constexpr uint64_t kMaxTransfer = 0x7FFFFFFF;  // what an int32_t result can report
// The length shared by all four device prefixes, e.g. two backslashes, a dot, a backslash, four
// letters and a backslash make 9 characters; the memory address is parsed from this offset.
constexpr size_t kPrefixLength = 9;

struct DevicePrefix {
  const char* text;
  uint16_t kind;
};
constexpr DevicePrefix kPrefixes[] = {
    {"\\\\.\\VMFS\\", NQK_KIND_VMFS},
    {"\\\\.\\BOOT\\", NQK_KIND_BOOT},
    {"\\\\.\\PROC\\", NQK_KIND_PROC},
    {"\\\\.\\VMEM\\", NQK_KIND_MEMORY},
};

uint16_t KindOfPath(const char* path) {
  char upper[kPrefixLength];
  size_t length = 0;
  // Only the copy is uppercased, so the prefix matches in any letter case; stopping at the
  // terminator keeps a shorter path from being read past its end.
  while (length < kPrefixLength && path[length] != '\0') {
    upper[length] = static_cast<char>(Toupper(static_cast<unsigned char>(path[length])));
    ++length;
  }
  // A path shorter than a prefix cannot carry one, and the partly filled buffer must not reach
  // memcmp.
  if (length < kPrefixLength) return NQK_KIND_FILE;
  for (const DevicePrefix& prefix : kPrefixes) {
    if (std::memcmp(upper, prefix.text, kPrefixLength) == 0) return prefix.kind;
  }
  return NQK_KIND_FILE;
}

// The decimal address after "\\.\VMEM\": optional '-', digits, nothing else.
bool ParseAddress(const char* text, uintptr_t* address) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    // Refuses a digit that would push value*10+digit past UINT64_MAX: for value
    // 1844674407370955161 and digit 6 the bound is (UINT64_MAX-6)/10 = 1844674407370955160, so
    // parsing stops.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (negative) {
    // Magnitudes up to 2^63 are accepted; negation is two's complement, so "-1" gives
    // 0xFFFFFFFFFFFFFFFF.
    if (value > (uint64_t{1} << 63)) return false;
    value = ~value + 1;
  }
  if (sizeof(uintptr_t) < sizeof(uint64_t)) {
    // A 32-bit address, written signed (as it was) or unsigned.
    const int64_t as_signed = static_cast<int64_t>(value);
    // On a 32-bit build the value read as signed must lie in INT32_MIN..UINT32_MAX: "-1" and
    // "4294967295" both become address 0xFFFFFFFF, while "4294967296" is refused.
    if (as_signed < INT32_MIN || as_signed > static_cast<int64_t>(UINT32_MAX)) return false;
  }
  *address = static_cast<uintptr_t>(value);
  // Address zero is refused, so "0" or "-0" fails although it parses.
  return *address != 0;
}

// The access code comes back from the low 16 bits of mode, which the NQK_CREATE_ALWAYS and
// NQK_OPEN_EXISTING bits do not reach.
uint16_t AccessOf(const NqkFileEx* handle) { return static_cast<uint16_t>(handle->mode & 0xFFFF); }

// Where `size` bytes at a memory file's position lie, or null when they do
// not fit in its data (the position then stays).
uint8_t* MemoryRange(NqkFileEx* handle, uint32_t size) {
  NqkMemoryObject* object = handle->memory;
  // The sum is widened to 64 bits so a position near 2^32 plus size cannot wrap; ending exactly at
  // the end (position 90, size 10, length 100) is allowed.
  if (size > kMaxTransfer || uint64_t{handle->position} + size > object->length) return nullptr;
  uint8_t* at = static_cast<uint8_t*>(object->data) + handle->position;
  // Advancing here means every read or write that gets a range moves the position by size.
  handle->position += size;
  return at;
}

// capacity must be at least 1; text longer than capacity-1 is cut, so destination always ends with
// a terminator.
void CopyBounded(char* destination, size_t capacity, const std::string& text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

void SetEntry(NqkFindRecord* record, const std::string& name) {
  CopyBounded(record->name, sizeof(record->name), name);
  // full_path is the record's folder, already ending in a separator, plus the name, cut to fit;
  // is_folder is then asked of that path.
  CopyBounded(record->full_path, sizeof(record->full_path), std::string(record->folder) + name);
  record->is_folder = IsDirectory(record->full_path);
}

}  // namespace

intptr_t OpenFile(const char* path, uint32_t access, uint32_t disposition) {
  if (path == nullptr) return kInvalidHandle;
  return platform::OpenFile(path, access, disposition);
}

int16_t CloseFile(intptr_t handle) { return platform::CloseFile(handle) ? 1 : 0; }

int32_t ReadFile(intptr_t handle, void* buffer, uint32_t size, uint32_t count) {
  // The product is formed in 64 bits so 65536*65536 is seen as too large instead of wrapping to 0.
  const uint64_t total = uint64_t{size} * count;
  if (total > kMaxTransfer) return -1;
  uint32_t read = 0;
  platform::ReadFile(handle, buffer, static_cast<uint32_t>(total), &read);
  // Only the byte count decides the result: zero bytes, at end of file or on error, gives -1.
  return read == 0 ? -1 : static_cast<int32_t>(read);
}

int32_t WriteFile(intptr_t handle, const void* buffer, uint32_t size, uint32_t count) {
  const uint64_t total = uint64_t{size} * count;
  if (total > kMaxTransfer) return -1;
  uint32_t written = 0;
  if (!platform::WriteFile(handle, buffer, static_cast<uint32_t>(total), &written) ||
      written != total) {
    return -1;
  }
  return static_cast<int32_t>(total);
}

uint32_t SetFilePointer(intptr_t handle, int32_t distance, uint32_t origin) {
  uint32_t position = 0;
  return platform::SetFilePointer(handle, distance, origin, &position) ? position : 0xFFFFFFFFu;
}

uint32_t GetFileLength(intptr_t handle) {
  uint64_t length = 0;
  // Only the low 32 bits of the length are returned; failure gives 0xFFFFFFFF.
  return platform::FileLength(handle, &length) ? static_cast<uint32_t>(length) : 0xFFFFFFFFu;
}

int16_t SetFileLength(intptr_t handle, uint32_t length) {
  return platform::SetEndOfFileAt(handle, length) ? 1 : 0;
}

NqkFileEx* OpenFileEx(const char* path, uint32_t access, uint32_t disposition) {
  if (path == nullptr) return nullptr;
  // The record comes zero-filled from CreateMemoryEx, so memory stays null for ordinary files and
  // length stays 0 for memory files and devices.
  auto* handle = static_cast<NqkFileEx*>(CreateMemoryEx(sizeof(NqkFileEx), __FILE__, __LINE__));
  if (handle == nullptr) return nullptr;
  // Access and disposition are kept ORed together; AccessOf takes the access back out.
  handle->mode = access | disposition;
  handle->kind = KindOfPath(path);
  handle->position = 0;
  handle->handle = kInvalidHandle;
  // Device kinds get neither a system handle nor a memory object; the later Ex calls turn them
  // away by their kind checks.
  if (handle->kind == NQK_KIND_FILE) {
    handle->handle = platform::OpenFile(path, access, disposition);
    uint64_t length = 0;
    // DestroyMemory returns null, so this frees the record and reports failure in one step.
    if (handle->handle == kInvalidHandle) return static_cast<NqkFileEx*>(DestroyMemory(handle));
    platform::FileLength(handle->handle, &length);
    // The length is taken once here; GetFileLengthEx reports this value even after writes change
    // the file.
    handle->length = static_cast<uint32_t>(length);
  } else if (handle->kind == NQK_KIND_MEMORY) {
    uintptr_t address = 0;
    if (!ParseAddress(path + kPrefixLength, &address)) {
      return static_cast<NqkFileEx*>(DestroyMemory(handle));
    }
    // From here the handle owns the object: CloseFileEx releases it and its data.
    handle->memory = reinterpret_cast<NqkMemoryObject*>(address);
  }
  return handle;
}

int16_t CloseFileEx(NqkFileEx** handle) {
  if (handle == nullptr || *handle == nullptr) return 0;
  NqkFileEx* record = *handle;
  int16_t result = 1;
  // Only ordinary files can make closing fail; memory files and devices give 1.
  if (record->kind == NQK_KIND_FILE) {
    result = CloseFile(record->handle);
  } else if (record->kind == NQK_KIND_MEMORY && record->memory != nullptr) {
    // The data is freed before the object that points to it.
    DestroyMemory(record->memory->data);
    DestroyMemory(record->memory);
  }
  DestroyMemory(record);
  *handle = nullptr;
  return result;
}

int32_t ReadFileEx(NqkFileEx* handle, void* buffer, uint32_t size, uint32_t count) {
  if (handle == nullptr) return -1;
  // Only a write-only handle is refused, with 0 rather than -1; NQK_ACCESS_READWRITE passes.
  if (AccessOf(handle) == NQK_ACCESS_WRITE) return 0;
  if (handle->kind == NQK_KIND_MEMORY) {
    // Memory files move exactly size bytes; count is not used.
    const uint8_t* at = MemoryRange(handle, size);
    if (at == nullptr) return -1;
    std::memcpy(buffer, at, size);
    return static_cast<int32_t>(size);
  }
  if (handle->kind != NQK_KIND_FILE) return -1;
  const uint64_t total = uint64_t{size} * count;
  if (total > kMaxTransfer) return -1;
  uint32_t read = 0;
  // A successful read of 0 bytes gives 0 here, where ReadFile would give -1.
  if (!platform::ReadFile(handle->handle, buffer, static_cast<uint32_t>(total), &read)) return -1;
  return static_cast<int32_t>(read);
}

int32_t WriteFileEx(NqkFileEx* handle, const void* buffer, uint32_t size, uint32_t count) {
  if (handle == nullptr) return -1;
  if (AccessOf(handle) == NQK_ACCESS_READ) return 0;
  if (handle->kind == NQK_KIND_MEMORY) {
    uint8_t* at = MemoryRange(handle, size);
    if (at == nullptr) return -1;
    std::memcpy(at, buffer, size);
    return static_cast<int32_t>(size);
  }
  if (handle->kind != NQK_KIND_FILE) return -1;
  // Ordinary files reuse WriteFile, so a short write gives -1.
  return WriteFile(handle->handle, buffer, size, count);
}

int32_t SetFilePointerEx(NqkFileEx* handle, int32_t distance, uint32_t origin) {
  if (handle == nullptr) return -1;
  if (handle->kind == NQK_KIND_FILE) {
    uint32_t position = 0;
    if (!platform::SetFilePointer(handle->handle, distance, origin, &position)) return -1;
    // The system's position is copied into the record, though reads and writes on ordinary files
    // do not update it.
    handle->position = position;
    return static_cast<int32_t>(position);
  }
  if (handle->kind != NQK_KIND_MEMORY) return -1;
  const uint32_t length = handle->memory->length;
  int64_t base = 0;
  // Origin 0 is taken as the beginning alongside NQK_ORIGIN_BEGIN.
  switch (origin) {
    case NQK_ORIGIN_CURRENT: base = handle->position; break;
    case NQK_ORIGIN_BEGIN:
    case 0: base = 0; break;
    case NQK_ORIGIN_END: base = length; break;
    default: return -1;
  }
  const int64_t target = base + distance;
  // The target may equal the length but not pass it: with length 100 and position 40, CURRENT -50
  // gives -10 and fails, END +0 gives 100 and succeeds.
  if (target < 0 || target > static_cast<int64_t>(length) || target > INT32_MAX) return -1;
  handle->position = static_cast<uint32_t>(target);
  return static_cast<int32_t>(target);
}

int32_t GetFileLengthEx(NqkFileEx* handle) {
  if (handle == nullptr) return -1;
  if (handle->kind == NQK_KIND_FILE) return static_cast<int32_t>(handle->length);
  if (handle->kind == NQK_KIND_MEMORY) return static_cast<int32_t>(handle->memory->length);
  return -1;
}

uint32_t GetAttributes(const char* path) {
  return path == nullptr ? NQK_ATTRIBUTE_INVALID : platform::GetAttributes(path);
}

int16_t SetAttributes(const char* path, uint32_t attributes) {
  return path != nullptr && platform::SetAttributes(path, attributes) ? 1 : 0;
}

int16_t CopyFile(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return 0;
  return platform::CopyFileNoReplace(source, destination) ? 1 : 0;
}

int32_t CopyFileEx(const char* source, const char* destination, uint32_t offset, uint32_t count) {
  const intptr_t in = OpenFile(source, NQK_ACCESS_READ, NQK_OPEN_EXISTING);
  // -3 and -4 tell which side failed to open; the source is closed before -4 so no handle is left
  // open.
  if (in == kInvalidHandle) return -3;
  const intptr_t out = OpenFile(destination, NQK_ACCESS_WRITE, NQK_OPEN_EXISTING);
  if (out == kInvalidHandle) {
    CloseFile(in);
    return -4;
  }
  uint64_t before = 0;
  // The destination is positioned at its own end, so the copy appends and before becomes the
  // result; the source is positioned at offset.
  bool ok = platform::FileLength(out, &before) && platform::SeekTo(out, before) &&
            platform::SeekTo(in, offset);
  // The bytes go over in blocks rather than one at a time; the result is the same.
  std::vector<uint8_t> buffer(count < 65536u ? count : 65536u);
  uint32_t left = count;
  while (ok && left > 0) {
    uint32_t got = 0, put = 0;
    // Blocks are at most 64 KiB: with count 200000 the reads ask for 65536, 65536, 65536 and 3392
    // bytes.
    const uint32_t want = left < buffer.size() ? left : static_cast<uint32_t>(buffer.size());
    // An empty read ends the loop, which covers a source that ends before count bytes; ok is left
    // as it was.
    if (!platform::ReadFile(in, buffer.data(), want, &got) || got == 0) break;
    ok = platform::WriteFile(out, buffer.data(), got, &put) && put == got;
    left -= got;
  }
  CloseFile(in);
  // Both handles are closed on every path; the source's close result does not enter the outcome.
  if (!CloseFile(out) || !ok) return -1;
  return static_cast<int32_t>(before);
}

int16_t DeleteFile(const char* path) {
  return path != nullptr && platform::RemoveFile(path) ? 1 : 0;
}

int16_t MoveFile(const char* old_path, const char* new_path) {
  if (old_path == nullptr || new_path == nullptr) return 0;
  return platform::MoveFileNoReplace(old_path, new_path) ? 1 : 0;
}

int16_t MakeDirectory(const char* path) {
  return path != nullptr && platform::MakeFolder(path) ? 1 : 0;
}

int16_t RemoveDirectory(const char* path) {
  return path != nullptr && platform::RemoveFolder(path) ? 1 : 0;
}

int16_t IsDirectory(const char* path) {
  // NQK_ATTRIBUTE_INVALID has every bit set, so a path that cannot be queried also tests as a
  // folder.
  return (GetAttributes(path) & NQK_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int16_t FindFileList(const char* folder, NqkFindRecord* record) {
  if (folder == nullptr || record == nullptr) return 0;
  record->handle = kInvalidHandle;
  record->count = 0;
  record->is_folder = 0;
  record->full_path[0] = '\0';
  record->name[0] = '\0';
  std::string searched = folder;
  // A separator is appended when missing, so an empty folder string becomes just the separator.
  if (searched.empty() || !platform::IsPathSeparator(searched.back())) {
    searched += platform::kPathSeparator;
  }
  // The folder must fit with its terminator, at most 1024 characters in the 1025-byte field;
  // otherwise nothing is started and handle stays invalid.
  if (searched.size() >= sizeof(record->folder)) {
    record->folder[0] = '\0';
    return 0;
  }
  CopyBounded(record->folder, sizeof(record->folder), searched);
  std::string name;
  intptr_t search = kInvalidHandle;
  // On failure handle stays invalid, so a later CloseFindFile returns 0 without reaching the
  // system.
  if (!platform::FindFirst(searched, &search, &name)) return 0;
  record->handle = search;
  // Only the folder's own "." and ".." are passed over: a real entry whose
  // name merely begins with ".." is delivered like any other, and the count
  // is the number of entries delivered.
  bool more = true;
  while (more && (name == "." || name == "..")) more = platform::FindNext(search, &name);
  // The search handle is already stored here, so an empty folder returns 0 with a search the
  // caller still has to close.
  if (!more) return 0;
  record->count = 1;
  SetEntry(record, name);
  return 1;
}

int16_t FindNextFile(NqkFindRecord* record) {
  // An invalid handle means no search was started or it was already closed.
  if (record == nullptr || record->handle == kInvalidHandle) return 0;
  std::string name;
  if (!platform::FindNext(record->handle, &name)) return 0;
  ++record->count;
  SetEntry(record, name);
  return 1;
}

int16_t CloseFindFile(NqkFindRecord* record) {
  if (record == nullptr || record->handle == kInvalidHandle) return 0;
  const bool ok = platform::FindClose(record->handle);
  // The handle is cleared even when closing fails, so a second close returns 0.
  record->handle = kInvalidHandle;
  return ok ? 1 : 0;
}

int16_t GetFileTime(const char* path, NqkTime* time) {
  if (path == nullptr || time == nullptr) return 0;
  return platform::GetLastWriteTime(path, time) ? 1 : 0;
}

int16_t SetFileTime(const char* path, const NqkTime* time) {
  if (path == nullptr || time == nullptr) return 0;
  return platform::SetLastWriteTime(path, *time) ? 1 : 0;
}

}  // namespace nqk
