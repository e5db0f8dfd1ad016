/*
 * Wraps the platform's zero-filled system allocation and the C run-time heap and memory functions
 * behind the kernel layer's names.
 */
#include "nqmemory.h"

#include <cstdlib>
#include <cstring>

#include "kernel_platform.h"

namespace nqk {

void* CreateMemory(uint32_t size) { return platform::GlobalAllocZeroed(size); }

void* CreateMemoryEx(uint32_t size, const char* /*source_file*/, int32_t /*line*/) {
  // The caller's file and line identify it in a debugger; nothing keeps them.
  return platform::GlobalAllocZeroed(size);
}

void* DestroyMemory(void* block) {
  // A null block is ignored; returning null lets a caller release and clear a pointer in one
  // assignment.
  if (block != nullptr) platform::GlobalRelease(block);
  return nullptr;
}

void* Malloc(uint32_t size) { return std::malloc(size); }

int32_t MallocFree(void* block) {
  std::free(block);
  return 0;
}

void* SetMemory(void* block, int32_t value, uint32_t size) {
  // Only the low byte of value is written, e.g. 0x1FF fills with 0xFF.
  return std::memset(block, value & 0xFF, size);
}

void* CopyMemory(void* destination, const void* source, uint32_t size) {
  return std::memcpy(destination, source, size);
}

void* MoveMemory(void* destination, const void* source, uint32_t size) {
  return std::memmove(destination, source, size);
}

}  // namespace nqk
