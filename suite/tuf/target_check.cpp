/*
 * Counts a target's bytes against its listed length as they arrive and hashes only pieces that
 * stay within it; Finish reports a length mismatch before checking any hash.
 */
#include "target_check.h"

namespace tess::tuf {

TargetCheck::TargetCheck(const TargetFile& target, const SignatureCheck& crypto)
    : expected_length_(target.length), hashes_(target.hashes, crypto) {}

bool TargetCheck::Add(const void* data, std::size_t size) {
  seen_ += size;
  // The piece that crosses the listed length is counted but never hashed.
  if (seen_ > expected_length_) return false;
  hashes_.Add(data, size);
  return true;
}

std::optional<std::string> TargetCheck::Finish() {
  if (seen_ > expected_length_) {
    return "is longer than the " + std::to_string(expected_length_) + " bytes listed";
  }
  if (seen_ != expected_length_) {
    return "is " + std::to_string(seen_) + " bytes, not the " + std::to_string(expected_length_) + " listed";
  }
  return hashes_.Finish();
}

}  // namespace tess::tuf
