// The standard CRC-32 (IEEE 802.3 / zlib) of a whole file. Never includes
// <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nqbundle {

constexpr uint32_t kCrcFailure = 0xFFFFFFFFu;

// The file's CRC-32 in *crc; false when it cannot be opened or read to the
// length it had when opened. Any length: the file is read a block at a time.
bool ComputeFileCrc32(const char* path, uint32_t* crc);

// The same, with kCrcFailure for a file that cannot be opened or read.
uint32_t FileCrc32(const char* path);

// The CRC-32 of `length` bytes in memory, any length.
uint32_t BytesCrc32(const uint8_t* data, size_t length);

}  // namespace nqbundle
