// File access of the pack and read steps, over the kernel layer's plain
// handles. Never includes <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernel/kernel_platform.h"

namespace nqbundle {

// Files are moved a chunk at a time, so that a chunk stays in the cache while
// it is checksummed, scrambled, compressed or written. Buffers are not
// zero-filled and keep this one size from call to call, so that the heap hands
// back the same memory (fresh pages cost more than the work done on them).
constexpr size_t kChunk = 256 * 1024;

// An uninitialised byte buffer.
class Buffer {
 public:
  explicit Buffer(size_t size) : data_(new uint8_t[size == 0 ? 1 : size]), size_(size) {}
  uint8_t* data() { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_;
};

// Owns a plain handle of the kernel layer; closes it at the end of its scope.
class ScopedFile {
 public:
  explicit ScopedFile(intptr_t handle = nqk::platform::kInvalidHandle) : handle_(handle) {}
  ~ScopedFile() { Close(); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  intptr_t get() const { return handle_; }
  bool valid() const { return handle_ != nqk::platform::kInvalidHandle; }
  // False when closing fails (for a file written, its data may be lost).
  bool Close();
  // Closes the handle held and takes `handle` instead.
  void Reset(intptr_t handle) {
    Close();
    handle_ = handle;
  }

 private:
  intptr_t handle_;
};

// Reads exactly `length` bytes; false at an early end or on an error.
bool ReadExact(intptr_t file, uint8_t* buffer, size_t length);

// Writes all `length` bytes; false on any failure.
bool WriteAll(intptr_t file, const uint8_t* data, size_t length);

}  // namespace nqbundle
