// The package checksum: 32 bits over a byte sequence.
//   n == 0      -> 0
//   n <= 4      -> the bytes as a little-endian number
//   otherwise   -> h = (first four bytes, little-endian) ^ kChecksumMixingConstant,
//                  then for every further byte b: h = h ^ (h << 1) ^ b  (mod 2^32)
//
// ChecksumFold gives the same value without the serial loop, over data handed
// in any number of pieces, and can splice in the fold of a sequence computed
// elsewhere. Never includes <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>

namespace nqbundle {

// Writer and reader must agree on it; changing it changes every package.
constexpr uint32_t kChecksumMixingConstant = 0x9E3779B9u;

class ChecksumFold {
 public:
  // Appends bytes to the summarised sequence.
  void Update(const uint8_t* data, size_t length);
  // Appends a whole sequence summarised separately, as if its bytes had been
  // passed to Update here.
  void Append(const ChecksumFold& other);
  uint64_t size() const { return size_; }
  // The package checksum of everything appended so far.
  uint32_t Value() const;

 private:
  void XorAt(uint64_t position, uint8_t byte);
  uint8_t head_[4] = {0, 0, 0, 0};  // bytes 0..3 of the sequence
  uint8_t fold_[32] = {};           // XOR of the bytes from 4 on, by position mod 32
  uint64_t size_ = 0;
};

uint32_t PackageChecksum(const uint8_t* data, size_t length);

}  // namespace nqbundle
