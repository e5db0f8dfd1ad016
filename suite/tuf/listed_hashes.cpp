/*
 * Checks a file's bytes against the hashes its metadata lists. The constructor keeps the listed
 * sha256 and sha512 hex and opens a stream only for each one listed; Add feeds every chunk to each
 * open stream; Finish compares each digest's hex with the listed text. SHA-256 comes from the
 * SignatureCheck backend and SHA-512 from Sha512; Finish closes the streams, so it comes once,
 * after the last Add.
 */
#include "listed_hashes.h"

#include <string_view>

#include "metadata.h"

namespace tess::tuf {
namespace {

// An unlisted algorithm gives the empty string, which the constructor reads as "not listed" and so
// opens no stream for it.
std::string Listed(const std::map<std::string, std::string>& hashes, const char* algorithm) {
  auto it = hashes.find(algorithm);
  return it == hashes.end() ? std::string() : it->second;
}

template <typename Digest>
std::string HexOf(const Digest& digest) {
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace

bool ListsKnownHash(const std::map<std::string, std::string>& hashes) {
  return hashes.count("sha256") > 0 || hashes.count("sha512") > 0;
}

ListedHashes::ListedHashes(const std::map<std::string, std::string>& hashes, const SignatureCheck& crypto)
    : sha256_(Listed(hashes, "sha256")), sha512_(Listed(hashes, "sha512")) {
  if (!sha256_.empty()) sha256_stream_ = crypto.NewSha256();
  if (!sha512_.empty()) sha512_stream_ = std::make_unique<Sha512>();
}

void ListedHashes::Add(const void* data, std::size_t size) {
  if (sha256_stream_) sha256_stream_->Add(data, size);
  if (sha512_stream_) sha512_stream_->Add(data, size);
}

std::optional<std::string> ListedHashes::Finish() {
  if (!sha256_stream_ && !sha512_stream_) return std::string("lists no hash this client computes (sha256, sha512)");
  // The comparison is exact text: ToHex writes lower case, so it matches only because
  // metadata.cpp's Hashes stores every listed digest re-encoded in lower case (a listed "AB12" is
  // kept as "ab12").
  if (sha256_stream_ && HexOf(sha256_stream_->Finish()) != sha256_) {
    return std::string("has another SHA-256 than listed");
  }
  if (sha512_stream_ && HexOf(sha512_stream_->Finish()) != sha512_) {
    return std::string("has another SHA-512 than listed");
  }
  return std::nullopt;
}

}  // namespace tess::tuf
