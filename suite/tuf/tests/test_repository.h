// A small repository of signed metadata kept in memory, for the tests: keys
// per role, versions, expiry times, targets and delegations, published as
// the files a server would hold; and the fetcher, store and clock a client
// runs against.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client_interfaces.h"
#include "metadata.h"
#include "openssl_signer.h"
#include "signature_check.h"

namespace tess::tuf::testing {

struct TestKey {
  std::shared_ptr<Signer> signer;
  nlohmann::json object;
  std::string id;
};

// A key of the kind; RSA keys are made once per kind and shared, since
// making one takes long.
TestKey NewKey(KeyKind kind = KeyKind::kEd25519);

const SignatureCheck& Crypto();

// Lower-case hex of the SHA-512 of bytes, by OpenSSL (not by sha512.h, which
// the tests check).
std::string OpenSslSha512Hex(const std::string& bytes);

// "2100-01-01T00:00:00Z"
constexpr std::int64_t kFarFuture = 4102444800;

struct RoleSetup {
  std::vector<TestKey> keys;
  std::uint64_t threshold = 1;
  // Who signs the next version; the role's keys when empty.
  std::vector<TestKey> signers;
  std::int64_t expires = kFarFuture;
  std::uint64_t version = 0;
};

struct DelegationSetup {
  std::string name;
  bool terminating = false;
  std::optional<std::vector<std::string>> paths;
  std::optional<std::vector<std::string>> path_hash_prefixes;
};

class TestRepository {
 public:
  // Every role with one new key of `kind`.
  explicit TestRepository(KeyKind kind = KeyKind::kEd25519);

  // "root", "timestamp", "snapshot", "targets" and delegated roles by name.
  std::map<std::string, RoleSetup> roles;
  bool consistent_snapshot = false;
  // Target path -> content, by the role that lists it.
  std::map<std::string, std::map<std::string, std::string>> target_contents;
  // Delegations by delegating role.
  std::map<std::string, std::vector<DelegationSetup>> delegations;
  // Whether the timestamp and snapshot give lengths and hashes.
  bool meta_lengths_and_hashes = true;
  // The hashes each target lists: "sha256", "sha512", or any other name
  // (listed with the SHA-256's digits).
  std::vector<std::string> target_hash_algorithms = {"sha256"};

  // What a server would serve: file name -> bytes.
  std::map<std::string, std::string> files;

  // The next root version, signed by the previous root's signers and the new
  // root keys (or by roles["root"].signers when given), as N.root.json.
  void PublishRoot(std::optional<std::vector<TestKey>> signers = std::nullopt);
  // A new version of a targets role (or delegated role).
  void PublishTargets(const std::string& role = "targets");
  void PublishSnapshot();
  void PublishTimestamp();
  // Every targets role, the snapshot and the timestamp.
  void PublishAll();
  // Leaves a targets role out of the next snapshots.
  void Unpublish(const std::string& role) { published_.erase(role); }

  std::string RootFile(std::uint64_t version) const { return files.at(std::to_string(version) + ".root.json"); }
  std::string LatestRoot() const { return RootFile(roles.at("root").version); }
  // Signed text of `signed_part` by `signers`.
  static std::string Sign(const nlohmann::json& signed_part, const std::vector<TestKey>& signers);

 private:
  nlohmann::json Keys(const std::vector<TestKey>& keys) const;
  std::string MetaName(const std::string& role, std::uint64_t version) const;
  // What a snapshot or timestamp lists of a file, with or without its length
  // and hash as meta_lengths_and_hashes says.
  MetaFile Describe(std::uint64_t version, const std::string& bytes) const;
  std::vector<TestKey> previous_root_signers_;
  std::map<std::string, std::string> published_;  // role -> latest bytes
};

class MemoryFetcher : public MetadataFetcher {
 public:
  explicit MemoryFetcher(const std::map<std::string, std::string>& files) : files_(files) {}
  FetchResult Fetch(const std::string& name, std::uint64_t max_bytes) override;

  std::vector<std::pair<std::string, std::uint64_t>> requests;  // name, bound
  bool honour_bound = true;  // false: hands over everything, as a faulty transfer would
  std::map<std::string, std::string> failing;  // name -> reason of kFailed

 private:
  const std::map<std::string, std::string>& files_;
};

class MemoryStore : public MetadataStore {
 public:
  std::optional<std::string> Load(const std::string& role) override;
  bool Save(const std::string& role, std::string_view bytes) override;
  void Remove(const std::string& role) override { files.erase(role); }
  std::map<std::string, std::string> files;
  std::vector<std::string> loads;  // each role asked for, in order
};

class FixedClock : public Clock {
 public:
  std::int64_t NowUtcSeconds() const override { return now; }
  std::int64_t now = 1800000000;  // 2027-01-15
};

}  // namespace tess::tuf::testing
