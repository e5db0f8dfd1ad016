#include "package_checksum.h"

#include <cstring>

namespace nqbundle {
namespace {

// One step of the serial loop.
inline uint32_t Step(uint32_t h, uint8_t b) { return h ^ (h << 1) ^ b; }

}  // namespace

// The step is h -> h * (1 + x) + b over GF(2)[x] modulo x^32, and
// (1 + x)^32 = 1 + x^32 = 1 there. So a byte's contribution depends only on
// its distance from the end modulo 32: XOR-folding the data by position
// mod 32 loses nothing, and 32 serial steps over the fold finish the job.

void ChecksumFold::XorAt(uint64_t position, uint8_t byte) {
  if (position < 4) head_[position] = byte;
  else fold_[position % 32] ^= byte;
}

void ChecksumFold::Update(const uint8_t* data, size_t length) {
  // Bytes one at a time until the next position is a multiple of 32 (the
  // first four go to head_).
  while (length > 0 && (size_ < 4 || size_ % 32 != 0)) {
    XorAt(size_, *data++);
    ++size_;
    --length;
  }
  // Whole 64-byte blocks into eight word lanes; positions 32 apart share a lane.
  uint64_t lane[8] = {};
  std::memcpy(lane, fold_, 32);
  const size_t blocks = length / 64;
  for (size_t i = 0; i < blocks; ++i) {
    uint64_t w[8];
    std::memcpy(w, data, 64);
    for (int j = 0; j < 8; ++j) lane[j] ^= w[j];
    data += 64;
  }
  for (int j = 0; j < 4; ++j) lane[j] ^= lane[j + 4];
  std::memcpy(fold_, lane, 32);
  size_ += blocks * 64;
  length -= blocks * 64;
  while (length > 0) {
    XorAt(size_, *data++);
    ++size_;
    --length;
  }
}

void ChecksumFold::Append(const ChecksumFold& other) {
  const uint64_t at = size_;
  const uint64_t head_bytes = other.size_ < 4 ? other.size_ : 4;
  for (uint64_t i = 0; i < head_bytes; ++i) XorAt(at + i, other.head_[i]);
  // other's bytes from 4 on land at position at + p, always beyond 4 here.
  for (uint64_t t = 0; t < 32; ++t) fold_[(at + t) % 32] ^= other.fold_[t];
  size_ += other.size_;
}

uint32_t ChecksumFold::Value() const {
  const uint64_t n = size_;
  if (n == 0) return 0;
  uint32_t h = 0;
  for (uint64_t i = 0; i < n && i < 4; ++i) h |= static_cast<uint32_t>(head_[i]) << (8 * i);
  if (n <= 4) return h;
  h ^= kChecksumMixingConstant;
  // (h0 ^ C) * (1 + x)^((n - 4) mod 32): that many steps with zero bytes.
  for (uint64_t i = 0; i < (n - 4) % 32; ++i) h = Step(h, 0);
  // The byte at position p carries (1 + x)^((n - 1 - p) mod 32); feeding the
  // fold in the order below gives each lane its power, and the 32 steps
  // multiply h by (1 + x)^32 = 1.
  for (uint64_t u = 0; u < 32; ++u) h = Step(h, fold_[(u + n) % 32]);
  return h;
}

uint32_t PackageChecksum(const uint8_t* data, size_t length) {
  ChecksumFold fold;
  fold.Update(data, length);
  return fold.Value();
}

}  // namespace nqbundle
