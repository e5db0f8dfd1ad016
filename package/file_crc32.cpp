#include "file_crc32.h"

#include <zlib.h>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"
#include "kernel/nqmemory.h"

namespace nqbundle {
namespace {

using nqk::platform::kInvalidHandle;

// The file is read into one buffer, reused block after block. A block this
// size is copied from the system's file cache while the previous one is still
// in the processor's cache, and costs one system call per 256 KiB. Mapping
// the file instead spares the copy but pays a page fault per 4 KiB page, which
// costs more on both Linux and Windows. The size also keeps the buffer below
// the C library's threshold for fresh mappings, so that the heap hands the
// same memory back call after call.
constexpr uint32_t kBlockSize = 256u * 1024;

}  // namespace

bool ComputeFileCrc32(const char* path, uint32_t* result) {
  const intptr_t file = nqk::OpenFile(path, NQK_ACCESS_READ, NQK_OPEN_EXISTING);
  if (file == kInvalidHandle) return false;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t length = 0;
  bool ok = nqk::platform::FileLength(file, &length);
  if (ok && length > 0) {
    const uint32_t block = length < kBlockSize ? static_cast<uint32_t>(length) : kBlockSize;
    uint8_t* buffer = static_cast<uint8_t*>(nqk::Malloc(block));
    ok = buffer != nullptr;
    // The length it had when opened; a file cut short meanwhile fails.
    for (uint64_t done = 0; ok && done < length;) {
      const uint32_t want = length - done < block ? static_cast<uint32_t>(length - done) : block;
      uint32_t got = 0;
      ok = nqk::platform::ReadFile(file, buffer, want, &got) && got > 0;
      if (ok) crc = crc32(crc, buffer, static_cast<uInt>(got));
      done += got;
    }
    nqk::MallocFree(buffer);
  }
  nqk::CloseFile(file);
  *result = static_cast<uint32_t>(crc);
  return ok;
}

uint32_t FileCrc32(const char* path) {
  uint32_t crc = 0;
  return ComputeFileCrc32(path, &crc) ? crc : kCrcFailure;
}

uint32_t BytesCrc32(const uint8_t* data, size_t length) {
  uLong crc = crc32(0, nullptr, 0);
  // zlib counts its input in 32 bits.
  for (size_t done = 0; done < length;) {
    const size_t n = length - done < kBlockSize ? length - done : kBlockSize;
    crc = crc32(crc, data + done, static_cast<uInt>(n));
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace nqbundle
