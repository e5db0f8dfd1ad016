#include "target_check.h"

namespace tess::tuf {

TargetCheck::TargetCheck(const TargetFile& target, const SignatureCheck& crypto)
    : expected_length_(target.length), sha256_(crypto.NewSha256()) {
  auto it = target.hashes.find("sha256");
  if (it != target.hashes.end()) expected_sha256_ = it->second;
}

bool TargetCheck::Add(const void* data, std::size_t size) {
  seen_ += size;
  if (seen_ > expected_length_) return false;
  sha256_->Add(data, size);
  return true;
}

std::optional<std::string> TargetCheck::Finish() {
  if (seen_ > expected_length_) {
    return "is longer than the " + std::to_string(expected_length_) + " bytes listed";
  }
  if (seen_ != expected_length_) {
    return "is " + std::to_string(seen_) + " bytes, not the " + std::to_string(expected_length_) + " listed";
  }
  if (expected_sha256_.empty()) return std::string("has no SHA-256 listed");
  const Sha256Digest digest = sha256_->Finish();
  if (ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) != expected_sha256_) {
    return std::string("has another SHA-256 than listed");
  }
  return std::nullopt;
}

}  // namespace tess::tuf
