#include "role_verification.h"

#include <optional>
#include <set>

namespace tess::tuf {
namespace {

// A name from the metadata as a reason shows it: names of letters, digits,
// '-', '_' and '.' up to `longest` bytes as they are, anything else as
// "other" (the name comes from files not yet trusted).
std::string PlainForReason(const std::string& name, std::size_t longest) {
  if (name.empty() || name.size() > longest) return "other";
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return "other";
  }
  return name;
}

// The first key id that names two signatures of the envelope, if any.
std::optional<std::string> RepeatedKeyId(const Envelope& envelope) {
  std::set<std::string> seen;
  for (const Signature& signature : envelope.signatures) {
    if (!seen.insert(signature.keyid).second) return signature.keyid;
  }
  return std::nullopt;
}

}  // namespace

bool ThresholdMet(const Envelope& envelope, const std::map<std::string, PublicKey>& keys, const RoleKeys& role,
                  const SignatureCheck& crypto, std::string& reason) {
  // Each key id signs once: a file that repeats one is malformed, whatever
  // its other signatures add up to.
  if (const std::optional<std::string> repeated = RepeatedKeyId(envelope)) {
    reason = "has more than one signature under the key id " + PlainForReason(*repeated, 64);
    return false;
  }
  const std::set<std::string> role_ids(role.keyids.begin(), role.keyids.end());
  std::set<std::string> good_ids;
  // The same key listed under two ids (another key type name, hex digits in
  // other case, a compressed EC point) is still one key: compared by what it
  // decodes to.
  std::set<std::string> good_keys;
  // Signature schemes this build cannot verify at all: named in the reason,
  // since "0 good signatures" alone reads as forged.
  std::set<std::string> unsupported;
  for (const Signature& signature : envelope.signatures) {
    if (!role_ids.count(signature.keyid)) continue;
    auto key = keys.find(signature.keyid);
    if (key == keys.end() || !key->second.id_matches) continue;
    const PublicKey& k = key->second;
    const std::optional<std::string> identity = crypto.KeyIdentity(k.keytype, k.scheme, k.public_value);
    if (identity && good_keys.count(*identity)) continue;
    const SignatureVerdict verdict =
        crypto.Verify(k.keytype, k.scheme, k.public_value, envelope.signed_bytes, signature.bytes);
    if (verdict == SignatureVerdict::kUnsupported) unsupported.insert(PlainForReason(k.scheme, 40));
    // A key that verified has an identity; one without counts for nothing.
    if (verdict != SignatureVerdict::kGood || !identity) continue;
    good_ids.insert(signature.keyid);
    good_keys.insert(*identity);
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
