#include "body_scramble.h"

namespace nqbundle {
namespace {

constexpr uint64_t kPeriod = 65536;

inline uint8_t High(uint32_t w) { return static_cast<uint8_t>((w >> 8) & 0xFF); }
inline uint8_t Low(uint32_t w) { return static_cast<uint8_t>(w & 0xFF); }

}  // namespace

BodyScrambler::BodyScrambler(uint16_t start, uint16_t step, uint64_t body_length)
    : start_(start), step_(step), n_(body_length) {
  const size_t entries = static_cast<size_t>(n_ < kPeriod ? n_ : kPeriod);
  table_.resize(entries);
  // Entry j: hi(k + j*s) ^ lo(k + (j-1)*s). Bits 8..15 and 0..7 of a sum do
  // not depend on the carries beyond bit 15, so plain 32-bit arithmetic
  // gives them (and lets the compiler do many entries at once). Entry 0
  // stands for positions 65536, 131072, ... (position 0 is an edge, apart).
  uint8_t* table = table_.data();
  for (size_t j = 0; j < entries; ++j) {
    const uint32_t current = start_ + static_cast<uint32_t>(j) * step_;
    const uint32_t previous = current - step_;
    table[j] = static_cast<uint8_t>(((current >> 8) ^ previous) & 0xFF);
  }
}

void BodyScrambler::Apply(uint8_t* data, size_t length, uint64_t offset) const {
  if (n_ < 2 || length == 0) return;
  uint64_t position = offset;
  const uint64_t end = offset + length;
  if (position == 0) {
    *data++ ^= High(start_);
    ++position;
  }
  // Inner positions 1 .. n-2, a table run at a time.
  const uint64_t inner_end = end < n_ - 1 ? end : n_ - 1;
  while (position < inner_end) {
    const size_t index = static_cast<size_t>(position % kPeriod);
    uint64_t run = table_.size() - index;
    if (run > inner_end - position) run = inner_end - position;
    const uint8_t* key = table_.data() + index;
    for (size_t i = 0; i < run; ++i) data[i] ^= key[i];
    data += run;
    position += run;
  }
  if (position < end && position == n_ - 1) {
    const uint32_t last_key = static_cast<uint16_t>(start_ + (n_ - 2) * step_);
    *data ^= Low(last_key);
  }
}

void ScrambleBody(uint8_t* data, size_t length, uint16_t start, uint16_t step) {
  BodyScrambler(start, step, length).Apply(data, length, 0);
}

}  // namespace nqbundle
