#include "role_verification.h"

#include <set>

namespace tess::tuf {
namespace {

// A scheme name from the metadata as the reason shows it: names of letters,
// digits, '-', '_' and '.' up to 40 bytes as they are, anything else as
// "other" (the name comes from files not yet trusted).
std::string SchemeForReason(const std::string& scheme) {
  if (scheme.empty() || scheme.size() > 40) return "other";
  for (char c : scheme) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return "other";
  }
  return scheme;
}

}  // namespace

bool ThresholdMet(const Envelope& envelope, const std::map<std::string, PublicKey>& keys, const RoleKeys& role,
                  const SignatureCheck& crypto, std::string& reason) {
  const std::set<std::string> role_ids(role.keyids.begin(), role.keyids.end());
  std::set<std::string> good_ids;
  // The same key material listed under two ids (say with another key type
  // name) is still one key: compared by its public value without whitespace.
  std::set<std::string> good_keys;
  // Signature schemes this build cannot verify at all (CNG has no Ed25519):
  // named in the reason, since "0 good signatures" alone reads as forged.
  std::set<std::string> unsupported;
  for (const Signature& signature : envelope.signatures) {
    if (!role_ids.count(signature.keyid) || good_ids.count(signature.keyid)) continue;
    auto key = keys.find(signature.keyid);
    if (key == keys.end() || !key->second.id_matches) continue;
    const PublicKey& k = key->second;
    std::string material;
    for (char c : k.public_value) {
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') material += c;
    }
    if (good_keys.count(material)) continue;
    const SignatureVerdict verdict =
        crypto.Verify(k.keytype, k.scheme, k.public_value, envelope.signed_bytes, signature.bytes);
    if (verdict == SignatureVerdict::kUnsupported) unsupported.insert(SchemeForReason(k.scheme));
    if (verdict != SignatureVerdict::kGood) continue;
    good_ids.insert(signature.keyid);
    good_keys.insert(material);
  }
  if (good_ids.size() >= role.threshold) return true;
  reason = "has " + std::to_string(good_ids.size()) + " good signature" + (good_ids.size() == 1 ? "" : "s") +
           " of the " + std::to_string(role.threshold) + " needed";
  if (!unsupported.empty()) {
    std::string schemes;
    for (const std::string& scheme : unsupported) schemes += (schemes.empty() ? "" : ", ") + scheme;
    reason += " (this build cannot verify " + schemes + " signatures)";
  }
  return false;
}

}  // namespace tess::tuf
