#include "file_crc32.h"

#include <zlib.h>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"
#include "kernel/nqmemory.h"

namespace nqbundle {
namespace {

using nqk::platform::kInvalidHandle;

// Large files are read through views, which spare copying them; for small
// files setting up a view costs more than copying through a buffer small
// enough to stay in the cache. A view this size fits any address space.
constexpr uint64_t kViewSize = 64ull << 20;
constexpr uint64_t kSmallFile = 16ull << 20;
constexpr uint32_t kBufferSize = 256u * 1024;
static_assert(kViewSize % nqk::platform::kViewAlignment == 0, "views start aligned");

// Reads from `offset` to the end through a buffer, for files that cannot be mapped.
bool CrcByReading(intptr_t file, uint64_t offset, uint64_t length, uLong* crc) {
  uint8_t* buffer = static_cast<uint8_t*>(nqk::Malloc(kBufferSize));
  if (buffer == nullptr) return false;
  bool ok = nqk::platform::SeekTo(file, offset);
  while (ok && offset < length) {
    const uint32_t want =
        static_cast<uint32_t>(length - offset < kBufferSize ? length - offset : kBufferSize);
    const int32_t got = nqk::ReadFile(file, buffer, want, 1);
    if (got <= 0) {
      ok = false;
      break;
    }
    *crc = crc32(*crc, buffer, static_cast<uInt>(got));
    offset += static_cast<uint64_t>(got);
  }
  nqk::MallocFree(buffer);
  return ok;
}

}  // namespace

bool ComputeFileCrc32(const char* path, uint32_t* result) {
  const intptr_t file = nqk::OpenFile(path, NQK_ACCESS_READ, NQK_OPEN_EXISTING);
  if (file == kInvalidHandle) return false;
  uint64_t length = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ok = nqk::platform::FileLength(file, &length);
  if (ok && length > 0 && length <= kSmallFile) {
    ok = CrcByReading(file, 0, length, &crc);
  } else if (ok && length > 0) {
    nqk::platform::FileViews views(file);
    uint64_t offset = 0;
    while (views.ok() && offset < length) {
      const size_t n = static_cast<size_t>(length - offset < kViewSize ? length - offset : kViewSize);
      const uint8_t* view = views.Map(offset, n);
      if (view == nullptr) break;
      crc = crc32(crc, view, static_cast<uInt>(n));
      offset += n;
    }
    if (offset < length) ok = CrcByReading(file, offset, length, &crc);
  }
  nqk::CloseFile(file);
  *result = static_cast<uint32_t>(crc);
  return ok;
}

uint32_t FileCrc32(const char* path) {
  uint32_t crc = 0;
  return ComputeFileCrc32(path, &crc) ? crc : kCrcFailure;
}

}  // namespace nqbundle
