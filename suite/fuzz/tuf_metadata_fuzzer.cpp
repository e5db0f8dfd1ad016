// Fuzzes the reader of signed update metadata. Each input is read as each of
// the four kinds. Besides crashes and sanitizer reports it checks what the
// later checks rely on, and traps when one is broken: versions and
// thresholds are positive, expiry times are written back as they were read,
// and a canonical form without control characters reads back to itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "canonical_json.h"
#include "metadata.h"
#include "openssl_signature_check.h"

namespace {

using namespace tess::tuf;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckCommon(const Envelope& envelope, const Common& common) {
  Require(common.version >= 1);
  Require(ParseUtcTime(FormatUtcTime(common.expires)) == common.expires);
  Require(!envelope.signed_bytes.empty() && envelope.signed_bytes.front() == '{');
}

void CheckRoles(const std::map<std::string, RoleKeys>& roles) {
  for (const auto& [name, role] : roles) Require(role.threshold >= 1);
}

void CheckCanonical(const std::string& input) {
  nlohmann::json value;
  std::string reason, canonical;
  if (!ReadJson(input, value, reason) || !CanonicalJson(value, canonical, reason)) return;
  for (unsigned char c : canonical) {
    if (c < 0x20) return;  // raw control characters are not JSON text
  }
  nlohmann::json again;
  std::string twice;
  Require(ReadJson(canonical, again, reason));
  Require(CanonicalJson(again, twice, reason));
  Require(twice == canonical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<SignatureCheck> crypto = NewOpenSslSignatureCheck();
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckCanonical(input);
  std::string reason;
  {
    Envelope e;
    Root r;
    if (ReadRoot(input, *crypto, e, r, reason)) {
      CheckCommon(e, r);
      Require(r.roles.size() == 4);
      CheckRoles(r.roles);
    } else {
      Require(!reason.empty());
    }
  }
  {
    Envelope e;
    Timestamp t;
    if (ReadTimestamp(input, e, t, reason)) {
      CheckCommon(e, t);
      Require(t.snapshot.version >= 1);
    }
  }
  {
    Envelope e;
    Snapshot s;
    if (ReadSnapshot(input, e, s, reason)) {
      CheckCommon(e, s);
      for (const auto& [name, meta] : s.meta) Require(meta.version >= 1);
    }
  }
  {
    Envelope e;
    Targets t;
    if (ReadTargets(input, *crypto, e, t, reason)) {
      CheckCommon(e, t);
      for (const auto& [path, target] : t.targets) Require(!path.empty() && !target.hashes.empty());
      if (t.delegations) {
        for (const auto& role : t.delegations->roles) {
          Require(role.keys.threshold >= 1);
          Require(role.paths.has_value() != role.path_hash_prefixes.has_value());
        }
      }
    }
  }
  return 0;
}
