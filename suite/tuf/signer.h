// What signs metadata: a private key that gives its public key object as
// the metadata lists it, and signatures over a message. No Windows API.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "signature_check.h"

namespace tess::tuf {

class Signer {
 public:
  virtual ~Signer() = default;
  // {"keytype": ..., "scheme": ..., "keyval": {"public": ...}}
  virtual nlohmann::json PublicKeyObject() const = 0;
  // The raw signature bytes over `message`; empty on failure.
  virtual std::string Sign(std::string_view message) const = 0;
};

// The signed envelope of `signed_part` with one signature by each signer
// over its canonical form, as JSON text. False (with `reason`) when `signed_part` has no canonical
// form or a signer fails.
bool SignMetadata(const nlohmann::json& signed_part, const std::vector<const Signer*>& signers,
                  const SignatureCheck& crypto, std::string& out, std::string& reason);

}  // namespace tess::tuf
