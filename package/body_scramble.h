// The body scramble: over n bytes, for i = 0 .. n-2, the 16-bit word
// (byte i << 8 | byte i+1) is XORed with k_i = k + i*s (mod 65536), high byte
// back to i, low byte to i+1. Byte 0 thus meets only hi(k_0), byte n-1 only
// lo(k_{n-2}), every other byte i both hi(k_i) and lo(k_{i-1}). The keystream
// depends on k, s and n only, so applying it twice restores the bytes.
// Never includes <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nqbundle {

// The scramble's start value and step for a package whose checksum is h.
inline uint16_t ScrambleStart(uint32_t h) { return static_cast<uint16_t>(h >> 16); }
inline uint16_t ScrambleStep(uint32_t h) { return static_cast<uint16_t>(h & 0xFFFF); }

// Applies the keystream of an n-byte body to any range of it, in any order.
class BodyScrambler {
 public:
  BodyScrambler(uint16_t start, uint16_t step, uint64_t body_length);
  // Scrambles (or unscrambles) `length` bytes that sit at `offset` in the body.
  void Apply(uint8_t* data, size_t length, uint64_t offset) const;

 private:
  uint16_t start_;
  uint16_t step_;
  uint64_t n_;
  // Keystream of the inner bytes, which repeats every 65536 positions
  // (65536 * s = 0 mod 65536): table_[i % 65536] for 1 <= i <= n-2.
  std::vector<uint8_t> table_;
};

// Scrambles a whole body in place.
void ScrambleBody(uint8_t* data, size_t length, uint16_t start, uint16_t step);

}  // namespace nqbundle
