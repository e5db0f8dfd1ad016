// Checks a target's bytes, as they arrive, against the length and the hashes
// that its metadata lists (listed_hashes.h: every listed SHA-256 and SHA-512
// must match, and at least one of them must be listed). No Windows API.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "listed_hashes.h"
#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

class TargetCheck {
 public:
  TargetCheck(const TargetFile& target, const SignatureCheck& crypto);

  // Feeds the next piece. False once more bytes arrived than listed (the
  // caller stops the transfer; Finish then says why).
  bool Add(const void* data, std::size_t size);

  // Nothing when the length and every listed hash are the listed ones;
  // otherwise the reason ("is 12 bytes, not the 10 listed", "has another
  // SHA-256 than listed", "lists no hash this client computes (sha256,
  // sha512)").
  std::optional<std::string> Finish();

 private:
  std::uint64_t expected_length_;
  std::uint64_t seen_ = 0;
  ListedHashes hashes_;
};

}  // namespace tess::tuf
