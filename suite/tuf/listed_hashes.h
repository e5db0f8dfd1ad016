// The hashes that metadata lists for a file (a target, or a metadata file in
// the snapshot or timestamp), checked over the file's bytes as they arrive.
// Every listed hash of an algorithm this client computes ("sha256",
// "sha512") must match; algorithms it does not know are passed over; a list
// with none it knows vouches for nothing. No Windows API.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sha512.h"
#include "signature_check.h"

namespace tess::tuf {

// True when `hashes` names at least one algorithm this client computes.
bool ListsKnownHash(const std::map<std::string, std::string>& hashes);

class ListedHashes {
 public:
  // `hashes`: algorithm -> lower-case hex, as metadata.h reads them.
  // SHA-256 comes from `crypto`.
  ListedHashes(const std::map<std::string, std::string>& hashes, const SignatureCheck& crypto);

  void Add(const void* data, std::size_t size);

  // Nothing when every listed hash this client computes matches; otherwise
  // the first fault: "lists no hash this client computes (sha256, sha512)"
  // or "has another SHA-512 than listed". The object is spent afterwards.
  std::optional<std::string> Finish();

 private:
  std::string sha256_;  // listed hex; empty when not listed
  std::string sha512_;
  std::unique_ptr<Sha256Stream> sha256_stream_;
  std::unique_ptr<Sha512> sha512_stream_;
};

}  // namespace tess::tuf
