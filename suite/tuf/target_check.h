// Checks a target's bytes, as they arrive, against the length and SHA-256
// that its metadata lists. No Windows API.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

class TargetCheck {
 public:
  TargetCheck(const TargetFile& target, const SignatureCheck& crypto);

  // Feeds the next piece. False once more bytes arrived than listed (the
  // caller stops the transfer; Finish then says why).
  bool Add(const void* data, std::size_t size);

  // Nothing when length and SHA-256 are the listed ones; otherwise the reason
  // ("is 12 bytes, not the 10 listed", "has another SHA-256 than listed").
  std::optional<std::string> Finish();

 private:
  std::uint64_t expected_length_;
  std::string expected_sha256_;  // lower-case hex; empty when none is listed
  std::uint64_t seen_ = 0;
  std::unique_ptr<Sha256Stream> sha256_;
};

}  // namespace tess::tuf
