// The four kinds of signed metadata (root, timestamp, snapshot, targets with
// their delegations) read from their JSON into plain structures. Reading
// checks the form strictly and names every malformed field; it checks no
// signature, version order or expiry (role_verification.h and
// trusted_metadata.h do). No Windows API: builds and runs natively.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canonical_json.h"
#include "signature_check.h"

namespace tess::tuf {

// A public key as the metadata lists it.
struct PublicKey {
  std::string keytype;  // "ecdsa", "ecdsa-sha2-nistp256", "rsa", "ed25519", ...
  std::string scheme;
  std::string public_value;  // keyval.public as it stands
  // False when the listed key id is not the SHA-256 of the key's canonical
  // form: such a key is kept out of every threshold.
  bool id_matches = false;
};

struct Signature {
  std::string keyid;
  std::string bytes;  // decoded from the hex of "sig"
};

// The signed envelope: {"signatures": [...], "signed": {...}}.
struct Envelope {
  std::vector<Signature> signatures;
  std::string signed_bytes;  // canonical form of "signed": what was signed
  std::string type;          // signed._type
};

// Keys and threshold of one role.
struct RoleKeys {
  std::vector<std::string> keyids;  // no id twice
  std::uint64_t threshold = 1;      // at least 1
};

// What every kind of metadata carries besides its own members.
struct Common {
  std::string spec_version;
  std::uint64_t version = 0;  // at least 1
  std::int64_t expires = 0;   // seconds since 1970-01-01T00:00:00Z
};

struct Root : Common {
  bool consistent_snapshot = false;
  std::map<std::string, PublicKey> keys;  // by key id
  // "root", "timestamp", "snapshot" and "targets", each present.
  std::map<std::string, RoleKeys> roles;
};

// What the timestamp says of snapshot.json, and the snapshot of each targets
// metadata file.
struct MetaFile {
  std::uint64_t version = 0;
  std::optional<std::uint64_t> length;
  std::map<std::string, std::string> hashes;  // algorithm -> lower-case hex
};

struct Timestamp : Common {
  MetaFile snapshot;  // meta["snapshot.json"]
};

struct Snapshot : Common {
  std::map<std::string, MetaFile> meta;  // "targets.json", "<role>.json", ...
};

struct TargetFile {
  std::uint64_t length = 0;
  std::map<std::string, std::string> hashes;  // algorithm -> lower-case hex
};

struct DelegatedRole {
  std::string name;
  RoleKeys keys;
  bool terminating = false;
  // Exactly one of the two is given.
  std::optional<std::vector<std::string>> paths;
  std::optional<std::vector<std::string>> path_hash_prefixes;
};

struct Delegations {
  std::map<std::string, PublicKey> keys;
  std::vector<DelegatedRole> roles;  // in the order listed: the search order
};

struct Targets : Common {
  std::map<std::string, TargetFile> targets;  // by target path
  std::optional<Delegations> delegations;
};

// True for "root", "timestamp", "snapshot" and "targets" in any mix of
// upper and lower case: names that no delegated role may take, since a
// store on a file system that ignores case would keep it in the top-level
// role's file. ReadTargets refuses a delegation to such a name.
bool IsTopLevelRoleName(std::string_view name);

// Each reader takes the whole file. On failure returns false with `reason`
// naming the field and the fault ("signed.version is not a positive
// integer"); the envelope's signatures are read but not checked. `sha256`
// serves the key id check.
bool ReadRoot(std::string_view bytes, const SignatureCheck& crypto, Envelope& envelope, Root& root,
              std::string& reason);
bool ReadTimestamp(std::string_view bytes, Envelope& envelope, Timestamp& timestamp, std::string& reason);
bool ReadSnapshot(std::string_view bytes, Envelope& envelope, Snapshot& snapshot, std::string& reason);
bool ReadTargets(std::string_view bytes, const SignatureCheck& crypto, Envelope& envelope, Targets& targets,
                 std::string& reason);

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since the epoch; nothing for any other
// form or an impossible date or time.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);
// The same form from seconds since the epoch.
std::string FormatUtcTime(std::int64_t seconds);

// Lower-case hex of bytes, and back (either case accepted; nothing for odd
// length or a non-hex digit).
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);

// The key id of a key object: hex of the SHA-256 of its canonical form.
// Nothing when the object has no canonical form.
std::optional<std::string> ComputeKeyId(const nlohmann::json& key, const SignatureCheck& crypto);

// Lower-case hex of the SHA-256 of bytes.
std::string Sha256Hex(std::string_view bytes, const SignatureCheck& crypto);

}  // namespace tess::tuf
