// File services of the kernel layer: plain and extended handles (an extended
// handle may stand for a block of memory), path operations, folder
// enumeration, the ranged copy and file times. Portable: the system calls are
// behind kernel_platform.h. The exported Nqk* functions forward here; the
// contracts are those in nqbundle.h, plus:
//  - results that cannot be represented (more than 2^31-1 bytes in one read
//    or write) give the function's failure value;
//  - a null path or record gives the function's failure value.
#pragma once
#include <cstdint>

#include "nqbundle.h"

namespace nqk {

intptr_t OpenFile(const char* path, uint32_t access, uint32_t disposition);
int16_t CloseFile(intptr_t handle);
int32_t ReadFile(intptr_t handle, void* buffer, uint32_t size, uint32_t count);
int32_t WriteFile(intptr_t handle, const void* buffer, uint32_t size, uint32_t count);
uint32_t SetFilePointer(intptr_t handle, int32_t distance, uint32_t origin);
uint32_t GetFileLength(intptr_t handle);
int16_t SetFileLength(intptr_t handle, uint32_t length);

// Extended handles. Paths starting (in any letter case) with "\\.\VMFS\",
// "\\.\BOOT\" or "\\.\PROC\" give a recognised but unsupported device (every
// operation -1); "\\.\VMEM\" followed by a decimal number (optionally negative,
// up to 64 bits; it must fit a pointer) names a memory object at that address;
// no number, a zero or anything after the digits gives null. Reads and writes
// on a memory file move exactly `size` bytes. An ordinary file's read or write
// that the system fails gives -1.
NqkFileEx* OpenFileEx(const char* path, uint32_t access, uint32_t disposition);
int16_t CloseFileEx(NqkFileEx** handle);  // 1 for memory files and devices
int32_t ReadFileEx(NqkFileEx* handle, void* buffer, uint32_t size, uint32_t count);
int32_t WriteFileEx(NqkFileEx* handle, const void* buffer, uint32_t size, uint32_t count);
// Memory files: origin 0 is the start as well; any other origin gives -1.
int32_t SetFilePointerEx(NqkFileEx* handle, int32_t distance, uint32_t origin);
int32_t GetFileLengthEx(NqkFileEx* handle);

uint32_t GetAttributes(const char* path);
int16_t SetAttributes(const char* path, uint32_t attributes);
int16_t CopyFile(const char* source, const char* destination);
// Appends `count` bytes of `source` from `offset` to the existing
// `destination`; a source that ends earlier gives only what it holds.
// -3: source not opened; -4: destination not opened; -1: writing or closing
// the destination failed; else the destination's length before the copy.
int32_t CopyFileEx(const char* source, const char* destination, uint32_t offset, uint32_t count);
int16_t DeleteFile(const char* path);
int16_t MoveFile(const char* old_path, const char* new_path);
int16_t MakeDirectory(const char* path);
int16_t RemoveDirectory(const char* path);
int16_t IsDirectory(const char* path);  // 1 also when the path cannot be queried

// Folder enumeration. "." and ".." are passed over at the start; the count is
// the number of entries delivered. A started search (result 1, or 0 for an
// empty folder) is ended with CloseFindFile; a folder path that does not fit
// the record gives 0 without starting.
int16_t FindFileList(const char* folder, NqkFindRecord* record);
int16_t FindNextFile(NqkFindRecord* record);
int16_t CloseFindFile(NqkFindRecord* record);

int16_t GetFileTime(const char* path, NqkTime* time);
int16_t SetFileTime(const char* path, const NqkTime* time);

}  // namespace nqk
