// Every function that nqbundle exports (listed in nqbundle.def), each a
// boundary that no exception crosses: a failure inside gives the function's
// failure result.
#include <cstdarg>
#include <new>

#include "kernel/nqfileio.h"
#include "kernel/nqlinkedlist.h"
#include "kernel/nqmemory.h"
#include "kernel/nqstring.h"
#include "file_crc32.h"
#include "nqbundle.h"
#include "package_layout.h"
#include "package_reader.h"
#include "package_writer.h"

namespace {

// Runs `body` and turns any exception into `failure`. Because `Result` is given explicitly, a
// lambda's `int` result, such as the `1 : 0` below, is converted to the exported return type.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// This version is for void calls. An exception is swallowed, so the caller gets no sign that the
// call failed.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace

extern "C" {

// ---- Packer ----

int16_t NqPackUI(const char* source, const char* package) {
  // Gives 1 only when PackFile reports PackStatus::kOk. Any other status or any exception gives 0.
  // The PackInfo that PackFile fills is thrown away, and the third argument is always nullptr.
  return Guarded<int16_t>(0, [&] {
    nqbundle::PackInfo info;
    return nqbundle::PackFile(source, package, nullptr, &info) == nqbundle::PackStatus::kOk ? 1 : 0;
  });
}

int16_t NqUnpackUI(const char* package, const char* destination) {
  // Gives 1 only for ReadStatus::kOk. The EntryInfo that UnpackPackage fills stays local and is
  // never returned.
  return Guarded<int16_t>(0, [&] {
    nqbundle::EntryInfo info;
    return nqbundle::UnpackPackage(package, destination, &info) == nqbundle::ReadStatus::kOk ? 1 : 0;
  });
}

int16_t NqIsPackUI(const char* path) {
  // Gives 1 when IdentifyPackage accepts the file, and 0 when it rejects it or throws.
  return Guarded<int16_t>(0, [&] { return nqbundle::IdentifyPackage(path) ? 1 : 0; });
}

char* NqUnpackUI_FileName(const char* package) {
  // IdentifiedName is called only after IdentifyPackage has succeeded on `package` in this same
  // call. A rejected file or an exception gives nullptr.
  return Guarded<char*>(nullptr, [&] {
    return nqbundle::IdentifyPackage(package) ? nqbundle::IdentifiedName() : nullptr;
  });
}

uint32_t NqUnpackUI_FileSize(const char* package) {
  // Runs CheckPackage and reports the entry's unpacked_length. Every failure also gives 0, so an
  // entry that unpacks to 0 bytes looks the same as a failed check.
  return Guarded<uint32_t>(0, [&] {
    nqbundle::EntryInfo info;
    return nqbundle::CheckPackage(package, &info) == nqbundle::ReadStatus::kOk
               ? info.unpacked_length
               : 0u;
  });
}

uint32_t NqMakeCRC32(const char* path) {
  // A null path gives kCrcFailure without calling FileCrc32, and so does an exception thrown
  // inside FileCrc32.
  return Guarded<uint32_t>(nqbundle::kCrcFailure, [&] {
    return path == nullptr ? nqbundle::kCrcFailure : nqbundle::FileCrc32(path);
  });
}

// Returns the constexpr kVersionText from package_layout.h. Nothing runs here that could throw, so
// there is no Guarded wrapper.
const char* GetNqcVersion(void) { return nqbundle::kVersionText; }

// ---- Files ----

intptr_t NqkOpenFile(const char* path, uint32_t access, uint32_t disposition) {
  // Each file wrapper from here on returns its own failure value on an exception. Handle, count
  // and offset calls return -1, int16_t success flags return 0, and the unsigned pointer and
  // length calls return 0xFFFFFFFF.
  return Guarded<intptr_t>(-1, [&] { return nqk::OpenFile(path, access, disposition); });
}
int16_t NqkCloseFile(intptr_t handle) {
  return Guarded<int16_t>(0, [&] { return nqk::CloseFile(handle); });
}
int32_t NqkReadFile(intptr_t handle, void* buffer, uint32_t size, uint32_t count) {
  return Guarded<int32_t>(-1, [&] { return nqk::ReadFile(handle, buffer, size, count); });
}
int32_t NqkWriteFile(intptr_t handle, const void* buffer, uint32_t size, uint32_t count) {
  return Guarded<int32_t>(-1, [&] { return nqk::WriteFile(handle, buffer, size, count); });
}
uint32_t NqkSetFilePointer(intptr_t handle, int32_t distance, uint32_t origin) {
  // The unsigned result leaves no room for -1 as a failure value, so an exception gives 0xFFFFFFFF
  // instead.
  return Guarded<uint32_t>(0xFFFFFFFFu, [&] { return nqk::SetFilePointer(handle, distance, origin); });
}
uint32_t NqkGetFileLength(intptr_t handle) {
  return Guarded<uint32_t>(0xFFFFFFFFu, [&] { return nqk::GetFileLength(handle); });
}
int16_t NqkSetFileLength(intptr_t handle, uint32_t length) {
  return Guarded<int16_t>(0, [&] { return nqk::SetFileLength(handle, length); });
}
NqkFileEx* NqkOpenFileEx(const char* path, uint32_t access, uint32_t disposition) {
  // An exception gives a null NqkFileEx pointer, unlike the -1 that the plain handle calls use.
  return Guarded<NqkFileEx*>(nullptr, [&] { return nqk::OpenFileEx(path, access, disposition); });
}
int16_t NqkCloseFileEx(NqkFileEx** handle) {
  return Guarded<int16_t>(0, [&] { return nqk::CloseFileEx(handle); });
}
int32_t NqkReadFileEx(NqkFileEx* handle, void* buffer, uint32_t size, uint32_t count) {
  return Guarded<int32_t>(-1, [&] { return nqk::ReadFileEx(handle, buffer, size, count); });
}
int32_t NqkWriteFileEx(NqkFileEx* handle, const void* buffer, uint32_t size, uint32_t count) {
  return Guarded<int32_t>(-1, [&] { return nqk::WriteFileEx(handle, buffer, size, count); });
}
int32_t NqkSetFilePointerEx(NqkFileEx* handle, int32_t distance, uint32_t origin) {
  return Guarded<int32_t>(-1, [&] { return nqk::SetFilePointerEx(handle, distance, origin); });
}
int32_t NqkGetFileLengthEx(NqkFileEx* handle) {
  return Guarded<int32_t>(-1, [&] { return nqk::GetFileLengthEx(handle); });
}
uint32_t NqkGetAttributes(const char* path) {
  return Guarded<uint32_t>(NQK_ATTRIBUTE_INVALID, [&] { return nqk::GetAttributes(path); });
}
int16_t NqkSetAttributes(const char* path, uint32_t attributes) {
  return Guarded<int16_t>(0, [&] { return nqk::SetAttributes(path, attributes); });
}
int16_t NqkCopyFile(const char* source, const char* destination) {
  return Guarded<int16_t>(0, [&] { return nqk::CopyFile(source, destination); });
}
int32_t NqkCopyFileEx(const char* source, const char* destination, uint32_t offset, uint32_t count) {
  return Guarded<int32_t>(-1, [&] { return nqk::CopyFileEx(source, destination, offset, count); });
}
int16_t NqkDeleteFile(const char* path) {
  return Guarded<int16_t>(0, [&] { return nqk::DeleteFile(path); });
}
int16_t NqkMoveFile(const char* old_path, const char* new_path) {
  return Guarded<int16_t>(0, [&] { return nqk::MoveFile(old_path, new_path); });
}
int16_t NqkMakeDirectory(const char* path) {
  return Guarded<int16_t>(0, [&] { return nqk::MakeDirectory(path); });
}
int16_t NqkRemoveDirectory(const char* path) {
  return Guarded<int16_t>(0, [&] { return nqk::RemoveDirectory(path); });
}
int16_t NqkIsDirectory(const char* path) {
  // The failure value here is 1, not 0, so an exception reports the path as a directory.
  return Guarded<int16_t>(1, [&] { return nqk::IsDirectory(path); });
}
int16_t NqkFindFileList(const char* folder, NqkFindRecord* record) {
  // FindFileList, FindNextFile and CloseFindFile all work on the same caller-owned NqkFindRecord,
  // and each reports failure as 0.
  return Guarded<int16_t>(0, [&] { return nqk::FindFileList(folder, record); });
}
int16_t NqkFindNextFile(NqkFindRecord* record) {
  return Guarded<int16_t>(0, [&] { return nqk::FindNextFile(record); });
}
int16_t NqkCloseFindFile(NqkFindRecord* record) {
  return Guarded<int16_t>(0, [&] { return nqk::CloseFindFile(record); });
}

// ---- Lists and MFS ----

void NqkInitLinkedList(NqkListNode* node, uintptr_t item, uint32_t key) {
  // Initialises `node` in place. Because this is the void form of Guarded, an exception leaves the
  // caller no way to know the node was not set up.
  Guarded([&] { nqk::InitLinkedList(node, item, key); });
}
int16_t NqkAddLinkedList(NqkListNode** list, uintptr_t item, uint32_t key) {
  return Guarded<int16_t>(0, [&] { return nqk::AddLinkedList(list, item, key); });
}
uintptr_t NqkFindKeyLinkedList(NqkListNode** list, uint32_t key, int16_t remove) {
  // The item is returned as a uintptr_t, so 0 means both "key not found" and "an exception was
  // thrown".
  return Guarded<uintptr_t>(0, [&] { return nqk::FindKeyLinkedList(list, key, remove); });
}
uintptr_t NqkDeleteLinkedList(NqkListNode** list) {
  return Guarded<uintptr_t>(0, [&] { return nqk::DeleteLinkedList(list); });
}
NqkListNode* NqkDeleteLinkedListRecv(NqkListNode* first) {
  // On an exception the caller gets back `first` unchanged rather than a null node.
  return Guarded<NqkListNode*>(first, [&] { return nqk::DeleteLinkedListRecv(first); });
}
uintptr_t NqkGetLinkedListItem(NqkListNode* first) {
  return Guarded<uintptr_t>(0, [&] { return nqk::GetLinkedListItem(first); });
}
uintptr_t NqkGetLinkedListItemRecv(NqkListNode* first) {
  return Guarded<uintptr_t>(0, [&] { return nqk::GetLinkedListItemRecv(first); });
}
int16_t NqkMFSAdd(NqkMFSControl** stack, uint32_t data1, uint32_t data2, uint32_t data3,
                  uint32_t data4) {
  return Guarded<int16_t>(0, [&] { return nqk::MFSAdd(stack, data1, data2, data3, data4); });
}
NqkMFSNode* NqkMFSPopItem(NqkMFSControl** stack) {
  // An exception gives nullptr, the same value MFSPopItem may return for an empty stack.
  return Guarded<NqkMFSNode*>(nullptr, [&] { return nqk::MFSPopItem(stack); });
}

// ---- Memory ----

void* NqkCreateMemory(uint32_t size) {
  return Guarded<void*>(nullptr, [&] { return nqk::CreateMemory(size); });
}
void* NqkCreateMemoryEx(uint32_t size, const char* source_file, int32_t line) {
  return Guarded<void*>(nullptr, [&] { return nqk::CreateMemoryEx(size, source_file, line); });
}
void* NqkDestroyMemory(void* block) {
  // An exception gives nullptr, the same value a caller may get from a successful destroy.
  return Guarded<void*>(nullptr, [&] { return nqk::DestroyMemory(block); });
}
void* NqkDestroyMemoryEx(void* block) {
  // Forwards to the same nqk::DestroyMemory as NqkDestroyMemory, so this function takes no file or
  // line arguments.
  return Guarded<void*>(nullptr, [&] { return nqk::DestroyMemory(block); });
}
void* NqkMalloc(uint32_t size) {
  return Guarded<void*>(nullptr, [&] { return nqk::Malloc(size); });
}
int32_t NqkMallocFree(void* block) {
  return Guarded<int32_t>(0, [&] { return nqk::MallocFree(block); });
}
void* NqkSetMemory(void* block, int32_t value, uint32_t size) {
  // The failure value is the `block` passed in, the same pointer a memset-style call returns on
  // success.
  return Guarded<void*>(block, [&] { return nqk::SetMemory(block, value, size); });
}
void* NqkCopyMemory(void* destination, const void* source, uint32_t size) {
  // As with NqkSetMemory, an exception returns `destination`, so success and failure give the same
  // pointer.
  return Guarded<void*>(destination, [&] { return nqk::CopyMemory(destination, source, size); });
}
void* NqkMoveMemory(void* destination, const void* source, uint32_t size) {
  return Guarded<void*>(destination, [&] { return nqk::MoveMemory(destination, source, size); });
}

// ---- Time, console, text ----

void NqkGetCurrentTime(NqkTime* time) {
  // Fills `time` with the local time. Any exception is swallowed, and there is no fallback value
  // written to `time`.
  Guarded([&] { nqk::CurrentLocalTime(time); });
}
int16_t NqkGetFileTime(const char* path, NqkTime* time) {
  return Guarded<int16_t>(0, [&] { return nqk::GetFileTime(path, time); });
}
int16_t NqkSetFileTime(const char* path, const NqkTime* time) {
  return Guarded<int16_t>(0, [&] { return nqk::SetFileTime(path, time); });
}
int32_t NqkGetChar(void) {
  return Guarded<int32_t>(-1, [&] { return nqk::GetChar(); });
}
int32_t NqkPrintf(const char* format, ...) {
  va_list arguments;
  // The va_list is started outside Guarded and the lambda captures it by reference. That way
  // va_end below runs even when VPrintf throws.
  va_start(arguments, format);
  // An exception counts as 0 characters written.
  const int32_t written = Guarded<int32_t>(0, [&] { return nqk::VPrintf(format, arguments); });
  va_end(arguments);
  return written;
}
int16_t NqkSPrintf(char* destination, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // An exception yields 4 rather than 0.
  const int16_t result =
      Guarded<int16_t>(4, [&] { return nqk::VSPrintf(destination, format, arguments); });
  va_end(arguments);
  return result;
}
// The string and character functions call nqk directly, with no Guarded wrapper, and return its
// results unchanged.
char* NqkStrcat(char* destination, const char* source) { return nqk::Strcat(destination, source); }
char* NqkStrchr(const char* text, int16_t character) { return nqk::Strchr(text, character); }
int32_t NqkStrcmp(const char* a, const char* b) { return nqk::Strcmp(a, b); }
char* NqkStrcpy(char* destination, const char* source) { return nqk::Strcpy(destination, source); }
uint32_t NqkStrlen(const char* text) { return nqk::Strlen(text); }
char* NqkStrstr(const char* text, const char* pattern) { return nqk::Strstr(text, pattern); }
int32_t NqkToupper(int32_t character) { return nqk::Toupper(character); }
int32_t NqkTolower(int32_t character) { return nqk::Tolower(character); }
int32_t NqkStrnicmp(const char* a, const char* b, uint32_t count) {
  return nqk::Strnicmp(a, b, count);
}
char* NqkStrncpy(char* destination, const char* source, uint32_t count) {
  return nqk::Strncpy(destination, source, count);
}
char* NqkStrlwr(char* text) { return nqk::Strlwr(text); }
char* NqkStrtok(char* text, const char* delimiters) { return nqk::Strtok(text, delimiters); }

}  // extern "C"
