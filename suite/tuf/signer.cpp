#include "signer.h"

#include "canonical_json.h"
#include "metadata.h"

namespace tess::tuf {

bool SignMetadata(const nlohmann::json& signed_part, const std::vector<const Signer*>& signers,
                  const SignatureCheck& crypto, std::string& out, std::string& reason) {
  std::string message;
  if (!CanonicalJson(signed_part, message, reason)) {
    reason = "signed " + reason;
    return false;
  }
  nlohmann::json signatures = nlohmann::json::array();
  for (const Signer* signer : signers) {
    const std::string signature = signer->Sign(message);
    auto keyid = ComputeKeyId(signer->PublicKeyObject(), crypto);
    if (signature.empty() || !keyid) {
      reason = "a key could not sign";
      return false;
    }
    signatures.push_back({{"keyid", *keyid}, {"sig", ToHex(signature)}});
  }
  // The file itself is plain JSON (a PEM key's line breaks escaped); only
  // what the signatures cover is canonical.
  const nlohmann::json envelope = {{"signatures", signatures}, {"signed", signed_part}};
  out = envelope.dump();
  return true;
}

}  // namespace tess::tuf
