// The system calls beneath the portable kernel layer: one implementation for
// Win32 (kernel_platform_win32.cpp) and one for POSIX (kernel_platform_posix.cpp).
// Everything above this header is the same code on both.
//
// Handles are pointer-sized integers: the Win32 HANDLE, or the POSIX file
// descriptor; kInvalidHandle (-1) marks a failure. No function throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "nqbundle.h"

namespace nqk::platform {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif
// Win32 accepts both slashes between folders; POSIX only '/'.
bool IsPathSeparator(char c);

constexpr intptr_t kInvalidHandle = -1;

// ---- Files ----
// access/disposition are the layer's codes (NQK_ACCESS_*, NQK_CREATE_ALWAYS,
// NQK_OPEN_EXISTING); other values are taken as the Win32 codes they would be
// on Windows. Folders are never opened as files.
intptr_t OpenFile(const char* path, uint32_t access, uint32_t disposition);
// Opens for reading and writing, not shared, creating the file; fails when
// anything exists at `path`, a link included (it is not followed).
intptr_t OpenNewFile(const char* path);
// Opens an existing regular file for reading; fails, without following it,
// when `path` itself is a link, and fails for folders, devices and pipes.
intptr_t OpenRegularFileNoFollow(const char* path);
bool CloseFile(intptr_t handle);
// Reads up to `length` bytes; for a regular file fewer only at its end.
bool ReadFile(intptr_t handle, void* buffer, uint32_t length, uint32_t* read);
bool WriteFile(intptr_t handle, const void* buffer, uint32_t length, uint32_t* written);
// Moves by a signed 32-bit distance from NQK_ORIGIN_* (other origins as the
// Win32 codes). Fails, without moving, when the result would not fit in 32 bits.
bool SetFilePointer(intptr_t handle, int32_t distance, uint32_t origin, uint32_t* position);
bool SeekTo(intptr_t handle, uint64_t offset);  // from the start, 64-bit
bool FileLength(intptr_t handle, uint64_t* length);
bool SetEndOfFileAt(intptr_t handle, uint64_t length);

// ---- Paths ----
uint32_t GetAttributes(const char* path);  // NQK_ATTRIBUTE_INVALID on failure
bool SetAttributes(const char* path, uint32_t attributes);
bool CopyFileNoReplace(const char* source, const char* destination);
bool RemoveFile(const char* path);
bool MoveFileNoReplace(const char* old_path, const char* new_path);
// Moves `source` over `destination`, replacing a file that is there.
bool MoveReplacing(const char* source, const char* destination);
bool MakeFolder(const char* path);
bool RemoveFolder(const char* path);

enum class PathKind { kMissing, kRegularFile, kDirectory, kOther };
// What is at `path` now; kOther for devices, pipes and the like.
PathKind QueryPathKind(const char* path);
// The same for `path` itself: a link there is kOther, whatever it points to.
PathKind QueryEntryKind(const char* path);

// True when both paths name one existing file (through links, other spellings
// or letter case); false when either is missing or they differ.
bool SameExistingFile(const char* a, const char* b);

// A number that differs between processes running at the same time.
uint32_t ProcessNumber();

// ---- Folder search ----
// Starts listing `folder` (which ends with a separator): every entry, "." and
// ".." first where the folder has them. Sets *handle and the first name.
bool FindFirst(const std::string& folder, intptr_t* handle, std::string* name);
bool FindNext(intptr_t handle, std::string* name);
bool FindClose(intptr_t handle);

// ---- Memory ----
void* GlobalAllocZeroed(uint32_t size);  // fixed, zero-filled system block
void GlobalRelease(void* block);

// ---- Time ----
void LocalNow(NqkTime* time);
// Last-write time of an existing file that can be opened for writing without
// sharing, as UTC calendar fields.
bool GetLastWriteTime(const char* path, NqkTime* time);
bool SetLastWriteTime(const char* path, const NqkTime& time);

// ---- Console ----
int32_t ReadKeyNoEcho();  // one key press; -1 when there is no input
void WriteStandardOutput(const char* text, size_t length);

}  // namespace nqk::platform
