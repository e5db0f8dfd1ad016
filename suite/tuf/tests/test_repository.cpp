/*
 * Builds signed metadata for tests in memory, and provides a fake fetcher and store that record
 * how they are used. TestRepository keeps each role's keys, version and target contents. Each
 * publish step bumps that role's version, signs its signed part and stores the bytes in files
 * under the name a client would fetch. Targets roles must be published before the snapshot, which
 * describes their bytes, and the snapshot before the timestamp, which describes the snapshot;
 * PublishAll runs them in that order. MemoryFetcher and MemoryStore log every request and load for
 * later checks.
 */
#include "test_repository.h"

#include <openssl/evp.h>

#include "canonical_json.h"
#include "metadata.h"
#include "metadata_writer.h"
#include "openssl_signature_check.h"

namespace tess::tuf::testing {

using Json = nlohmann::json;

// SHA-512 digests come straight from OpenSSL, while SHA-256 digests go through the verifier, as
// PublishTargets shows.
std::string OpenSslSha512Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha512(), nullptr);
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

// One OpenSSL verifier per process, built on first use and shared by every helper here.
const SignatureCheck& Crypto() {
  static const std::unique_ptr<SignatureCheck> crypto = NewOpenSslSignatureCheck();
  return *crypto;
}

TestKey NewKey(KeyKind kind) {
  // RSA signers are cached per kind, so two NewKey(KeyKind::kRsaPss) calls return the same key and
  // key id. Other kinds get a fresh key on every call.
  static std::map<KeyKind, std::shared_ptr<Signer>> rsa;
  std::shared_ptr<Signer> signer;
  if (kind == KeyKind::kRsaPss || kind == KeyKind::kRsaPkcs1) {
    auto& kept = rsa[kind];
    if (!kept) kept = GenerateOpenSslSigner(kind);
    signer = kept;
  } else {
    signer = GenerateOpenSslSigner(kind);
  }
  TestKey key{signer, signer->PublicKeyObject(), {}};
  // The id is computed from the public key object. The dereference relies on ComputeKeyId
  // returning a value for every generated key.
  key.id = *ComputeKeyId(key.object, Crypto());
  return key;
}

TestRepository::TestRepository(KeyKind kind) {
  // One fresh key per top-level role. Root is published first because it lists the keys of the
  // other roles.
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) roles[role].keys = {NewKey(kind)};
  target_contents["targets"] = {{"engine.ui", "engine descriptor"}, {"pkg/Tsrenew.nq", "updater package"}};
  PublishRoot();
  PublishAll();
}

std::string TestRepository::Sign(const Json& signed_part, const std::vector<TestKey>& signers) {
  std::vector<const Signer*> list;
  for (const auto& key : signers) list.push_back(key.signer.get());
  std::string out, reason;
  SignMetadata(signed_part, list, Crypto(), out, reason);
  return out;
}

Json TestRepository::Keys(const std::vector<TestKey>& keys) const {
  Json out = Json::object();
  for (const auto& key : keys) out[key.id] = key.object;
  return out;
}

MetaFile TestRepository::Describe(std::uint64_t version, const std::string& bytes) const {
  // With meta_lengths_and_hashes off, the description holds only the version, so clients see no
  // length or hash for the file.
  if (meta_lengths_and_hashes) return DescribeMetaFile(version, bytes, Crypto());
  MetaFile file;
  file.version = version;
  return file;
}

std::string TestRepository::MetaName(const std::string& role, std::uint64_t version) const {
  // With consistent_snapshot on, version 3 of snapshot is named 3.snapshot.json; with it off,
  // snapshot.json.
  return consistent_snapshot ? std::to_string(version) + "." + role + ".json" : role + ".json";
}

void TestRepository::PublishRoot(std::optional<std::vector<TestKey>> signers) {
  RoleSetup& root = roles["root"];
  // Each call bumps the version, so the first publish writes 1.root.json. Root files carry their
  // version in the name whatever consistent_snapshot says.
  ++root.version;
  std::map<std::string, RoleKeyObjects> role_keys;
  for (const char* name : {"root", "timestamp", "snapshot", "targets"}) {
    const RoleSetup& r = roles[name];
    for (const auto& key : r.keys) role_keys[name].keys.push_back(key.object);
    role_keys[name].threshold = r.threshold;
  }
  const Json signed_part = RootSigned(root.version, root.expires, consistent_snapshot, role_keys, Crypto());
  std::vector<TestKey> by;
  // Signers are chosen in this order: an explicit list, then root.signers if set, else the
  // previous root's keys plus every current root key not already among them. So a rotated root is
  // signed by both the old keys and the new.
  if (signers) {
    by = *signers;
  } else if (!root.signers.empty()) {
    by = root.signers;
  } else {
    by = previous_root_signers_;
    for (const auto& key : root.keys) {
      bool listed = false;
      for (const auto& k : by) listed = listed || k.id == key.id;
      if (!listed) by.push_back(key);
    }
  }
  // Recorded after the signers are chosen, so the next default publish treats this root's keys as
  // the previous ones.
  previous_root_signers_ = root.keys;
  files[std::to_string(root.version) + ".root.json"] = Sign(signed_part, by);
}

void TestRepository::PublishTargets(const std::string& role) {
  RoleSetup& setup = roles[role];
  ++setup.version;
  std::map<std::string, TargetFile> targets;
  for (const auto& [path, content] : target_contents[role]) {
    targets[path].length = content.size();
    for (const auto& algorithm : target_hash_algorithms) {
      // Only the name sha512 is hashed with SHA-512; every other algorithm name gets a SHA-256
      // digest.
      targets[path].hashes[algorithm] = algorithm == "sha512" ? OpenSslSha512Hex(content) : Sha256Hex(content, Crypto());
    }
  }
  Json signed_part = TargetsSigned(setup.version, setup.expires, targets);
  auto d = delegations.find(role);
  if (d != delegations.end()) {
    Json keys = Json::object();
    Json list = Json::array();
    for (const auto& delegation : d->second) {
      // Each child's keys go into the delegator's key map and its ids into the entry, so the
      // child's keys and threshold come from its own RoleSetup.
      const RoleSetup& child = roles[delegation.name];
      Json ids = Json::array();
      for (const auto& key : child.keys) {
        keys[key.id] = key.object;
        ids.push_back(key.id);
      }
      Json entry = {{"name", delegation.name},
                    {"keyids", ids},
                    {"threshold", child.threshold},
                    {"terminating", delegation.terminating}};
      if (delegation.paths) entry["paths"] = *delegation.paths;
      if (delegation.path_hash_prefixes) entry["path_hash_prefixes"] = *delegation.path_hash_prefixes;
      list.push_back(entry);
    }
    signed_part["delegations"] = {{"keys", keys}, {"roles", list}};
  }
  // An empty signers list means the role signs with its own keys. Setting signers lets a test sign
  // with other keys.
  const std::string bytes = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
  // published_ holds the latest bytes of each role for the snapshot and timestamp to describe.
  published_[role] = bytes;
  files[MetaName(role, setup.version)] = bytes;
}

void TestRepository::PublishSnapshot() {
  RoleSetup& setup = roles["snapshot"];
  ++setup.version;
  std::map<std::string, MetaFile> meta;
  for (const auto& [role, bytes] : published_) {
    // The snapshot lists every published targets role, top-level and delegated, as role.json
    // without a version prefix.
    if (role == "snapshot" || role == "timestamp") continue;
    meta[role + ".json"] = Describe(roles[role].version, bytes);
  }
  const Json signed_part = SnapshotSigned(setup.version, setup.expires, meta);
  const std::string bytes = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
  published_["snapshot"] = bytes;
  files[MetaName("snapshot", setup.version)] = bytes;
}

void TestRepository::PublishTimestamp() {
  RoleSetup& setup = roles["timestamp"];
  ++setup.version;
  const Json signed_part =
      TimestampSigned(setup.version, setup.expires, Describe(roles["snapshot"].version, published_["snapshot"]));
  // timestamp.json never carries a version in its name.
  files["timestamp.json"] = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
}

void TestRepository::PublishAll() {
  for (const auto& [role, contents] : target_contents) PublishTargets(role);
  for (const auto& [delegator, list] : delegations) {
    for (const auto& d : list) {
      // A delegated role with no contents entry still gets a file with no targets. Roles that have
      // contents were published by the loop above.
      if (!target_contents.count(d.name)) PublishTargets(d.name);
    }
  }
  PublishSnapshot();
  PublishTimestamp();
}

FetchResult MemoryFetcher::Fetch(const std::string& name, std::uint64_t max_bytes) {
  requests.push_back({name, max_bytes});
  FetchResult result;
  // The checks run in this order: a name in failing fails even if its file exists, then a missing
  // file gives kNotFound, then the size bound is applied.
  auto fail = failing.find(name);
  if (fail != failing.end()) {
    result.status = FetchResult::Status::kFailed;
    result.reason = fail->second;
    return result;
  }
  auto it = files_.find(name);
  if (it == files_.end()) {
    result.status = FetchResult::Status::kNotFound;
    return result;
  }
  // The bound is enforced only when honour_bound is set, which lets tests hand a client more bytes
  // than it asked for.
  if (honour_bound && it->second.size() > max_bytes) {
    result.status = FetchResult::Status::kTooLarge;
    return result;
  }
  result.status = FetchResult::Status::kOk;
  result.bytes = it->second;
  return result;
}

std::optional<std::string> MemoryStore::Load(const std::string& role) {
  // Every load is recorded, whether it is found or not.
  loads.push_back(role);
  auto it = files.find(role);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool MemoryStore::Save(const std::string& role, std::string_view bytes) {
  // Always succeeds and overwrites any earlier bytes for the role.
  files[role] = std::string(bytes);
  return true;
}

}  // namespace tess::tuf::testing
