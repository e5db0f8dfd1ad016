// SHA-512 (FIPS 180-4) over a stream, in portable C++: the second hash a
// repository may list for a target or a metadata file. Neither build's
// SignatureCheck offers it, and a hash needs no key and keeps no secret, so
// one copy serves both builds and runs under the sanitizers. No Windows API.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tess::tuf {

using Sha512Digest = std::array<std::uint8_t, 64>;

class Sha512 {
 public:
  Sha512();
  void Add(const void* data, std::size_t size);
  // The digest of everything added; the object is spent afterwards.
  Sha512Digest Finish();

 private:
  void Block(const std::uint8_t* block);
  std::array<std::uint64_t, 8> state_;
  std::array<std::uint8_t, 128> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;  // 2^64 bytes are never fed to one digest
};

}  // namespace tess::tuf
