// The signed parts of the four kinds of metadata, built from plain values as
// a publisher writes them (SignMetadata in signer.h wraps one in its
// signatures). The readers in metadata.h accept whatever these give. No
// Windows API: builds and runs natively.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

// The spec_version that every metadata file written here declares.
constexpr const char kWrittenSpecVersion[] = "1.0.31";

// One top-level role of a root: its public key objects and threshold.
struct RoleKeyObjects {
  std::vector<nlohmann::json> keys;  // {"keytype", "scheme", "keyval"}
  std::uint64_t threshold = 1;
};

// "signed" of a root. `roles` holds "root", "timestamp", "snapshot" and
// "targets"; each key is listed once under its key id.
nlohmann::json RootSigned(std::uint64_t version, std::int64_t expires, bool consistent_snapshot,
                          const std::map<std::string, RoleKeyObjects>& roles, const SignatureCheck& crypto);

// "signed" of a targets role without delegations.
nlohmann::json TargetsSigned(std::uint64_t version, std::int64_t expires,
                             const std::map<std::string, TargetFile>& targets);

// "signed" of a snapshot; `meta` by file name ("targets.json").
nlohmann::json SnapshotSigned(std::uint64_t version, std::int64_t expires,
                              const std::map<std::string, MetaFile>& meta);

// "signed" of a timestamp that names this snapshot.
nlohmann::json TimestampSigned(std::uint64_t version, std::int64_t expires, const MetaFile& snapshot);

// What a snapshot or timestamp says of a metadata file: its version, length
// and SHA-256.
MetaFile DescribeMetaFile(std::uint64_t version, std::string_view bytes, const SignatureCheck& crypto);

// The key id of each key object in order (nothing for one without a
// canonical form is impossible for objects a Signer gives).
std::vector<std::string> KeyIds(const std::vector<nlohmann::json>& keys, const SignatureCheck& crypto);

}  // namespace tess::tuf
