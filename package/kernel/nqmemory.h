// Memory blocks of the kernel layer. CreateMemory(Ex) blocks are fixed,
// zero-filled system blocks (the global heap on Windows), released with
// DestroyMemory(Ex); Malloc blocks come from the run-time heap, released with
// MallocFree. Set/Copy/MoveMemory are the C library's memset/memcpy/memmove.
#pragma once
#include <cstdint>

namespace nqk {

void* CreateMemory(uint32_t size);
void* CreateMemoryEx(uint32_t size, const char* source_file, int32_t line);
void* DestroyMemory(void* block);  // always null
void* Malloc(uint32_t size);
int32_t MallocFree(void* block);  // always 0
void* SetMemory(void* block, int32_t value, uint32_t size);
void* CopyMemory(void* destination, const void* source, uint32_t size);
void* MoveMemory(void* destination, const void* source, uint32_t size);

}  // namespace nqk
