/*
 * Gives package_io.h its out-of-line parts: ScopedFile closing, and the chunked read and write
 * loops over the kernel layer's plain file handles.
 */
#include "package_io.h"

#include "kernel/nqfileio.h"

namespace nqbundle {

bool ScopedFile::Close() {
  if (handle_ == nqk::platform::kInvalidHandle) return true;
  const bool ok = nqk::CloseFile(handle_) != 0;
  // The handle is marked invalid even when closing fails, so the destructor never closes it a
  // second time.
  handle_ = nqk::platform::kInvalidHandle;
  return ok;
}

bool ReadExact(intptr_t file, uint8_t* buffer, size_t length) {
  // A chunk at a time: the layer reports at most 2^31 - 1 bytes per call.
  while (length > 0) {
    const uint32_t want = static_cast<uint32_t>(length < kChunk ? length : kChunk);
    const int32_t got = nqk::ReadFile(file, buffer, want, 1);
    // A result of 0 (end of file) or a negative one (an error) ends the loop; otherwise a short
    // read just takes another turn.
    if (got <= 0) return false;
    buffer += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(intptr_t file, const uint8_t* data, size_t length) {
  while (length > 0) {
    const uint32_t n = static_cast<uint32_t>(length < kChunk ? length : kChunk);
    // A partial write counts as a failure; there is no retry for the bytes left over.
    if (nqk::WriteFile(file, data, n, 1) != static_cast<int32_t>(n)) return false;
    data += n;
    length -= n;
  }
  return true;
}

}  // namespace nqbundle
