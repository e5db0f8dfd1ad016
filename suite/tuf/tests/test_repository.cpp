#include "test_repository.h"

#include "canonical_json.h"
#include "metadata.h"
#include "openssl_signature_check.h"

namespace tess::tuf::testing {

using Json = nlohmann::json;

const SignatureCheck& Crypto() {
  static const std::unique_ptr<SignatureCheck> crypto = NewOpenSslSignatureCheck();
  return *crypto;
}

TestKey NewKey(KeyKind kind) {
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
  key.id = *ComputeKeyId(key.object, Crypto());
  return key;
}

TestRepository::TestRepository() {
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) roles[role].keys = {NewKey()};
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

std::string TestRepository::MetaName(const std::string& role, std::uint64_t version) const {
  return consistent_snapshot ? std::to_string(version) + "." + role + ".json" : role + ".json";
}

void TestRepository::PublishRoot(std::optional<std::vector<TestKey>> signers) {
  RoleSetup& root = roles["root"];
  ++root.version;
  Json keys = Json::object();
  Json role_list = Json::object();
  for (const char* name : {"root", "timestamp", "snapshot", "targets"}) {
    const RoleSetup& r = roles[name];
    Json ids = Json::array();
    for (const auto& key : r.keys) {
      keys[key.id] = key.object;
      ids.push_back(key.id);
    }
    role_list[name] = {{"keyids", ids}, {"threshold", r.threshold}};
  }
  Json signed_part = {{"_type", "root"},
                      {"spec_version", "1.0.31"},
                      {"version", root.version},
                      {"expires", FormatUtcTime(root.expires)},
                      {"consistent_snapshot", consistent_snapshot},
                      {"keys", keys},
                      {"roles", role_list}};
  std::vector<TestKey> by;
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
  previous_root_signers_ = root.keys;
  files[std::to_string(root.version) + ".root.json"] = Sign(signed_part, by);
}

void TestRepository::PublishTargets(const std::string& role) {
  RoleSetup& setup = roles[role];
  ++setup.version;
  Json targets = Json::object();
  for (const auto& [path, content] : target_contents[role]) {
    targets[path] = {{"length", content.size()}, {"hashes", {{"sha256", Sha256Hex(content, Crypto())}}}};
  }
  Json signed_part = {{"_type", "targets"},
                      {"spec_version", "1.0.31"},
                      {"version", setup.version},
                      {"expires", FormatUtcTime(setup.expires)},
                      {"targets", targets}};
  auto d = delegations.find(role);
  if (d != delegations.end()) {
    Json keys = Json::object();
    Json list = Json::array();
    for (const auto& delegation : d->second) {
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
  const std::string bytes = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
  published_[role] = bytes;
  files[MetaName(role, setup.version)] = bytes;
}

void TestRepository::PublishSnapshot() {
  RoleSetup& setup = roles["snapshot"];
  ++setup.version;
  Json meta = Json::object();
  for (const auto& [role, bytes] : published_) {
    if (role == "snapshot" || role == "timestamp") continue;
    Json entry = {{"version", roles[role].version}};
    if (meta_lengths_and_hashes) {
      entry["length"] = bytes.size();
      entry["hashes"] = {{"sha256", Sha256Hex(bytes, Crypto())}};
    }
    meta[role + ".json"] = entry;
  }
  Json signed_part = {{"_type", "snapshot"},
                      {"spec_version", "1.0.31"},
                      {"version", setup.version},
                      {"expires", FormatUtcTime(setup.expires)},
                      {"meta", meta}};
  const std::string bytes = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
  published_["snapshot"] = bytes;
  files[MetaName("snapshot", setup.version)] = bytes;
}

void TestRepository::PublishTimestamp() {
  RoleSetup& setup = roles["timestamp"];
  ++setup.version;
  const std::string& snapshot = published_["snapshot"];
  Json entry = {{"version", roles["snapshot"].version}};
  if (meta_lengths_and_hashes) {
    entry["length"] = snapshot.size();
    entry["hashes"] = {{"sha256", Sha256Hex(snapshot, Crypto())}};
  }
  Json signed_part = {{"_type", "timestamp"},
                      {"spec_version", "1.0.31"},
                      {"version", setup.version},
                      {"expires", FormatUtcTime(setup.expires)},
                      {"meta", {{"snapshot.json", entry}}}};
  files["timestamp.json"] = Sign(signed_part, setup.signers.empty() ? setup.keys : setup.signers);
}

void TestRepository::PublishAll() {
  for (const auto& [role, contents] : target_contents) PublishTargets(role);
  for (const auto& [delegator, list] : delegations) {
    for (const auto& d : list) {
      if (!target_contents.count(d.name)) PublishTargets(d.name);
    }
  }
  PublishSnapshot();
  PublishTimestamp();
}

FetchResult MemoryFetcher::Fetch(const std::string& name, std::uint64_t max_bytes) {
  requests.push_back({name, max_bytes});
  FetchResult result;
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
  if (honour_bound && it->second.size() > max_bytes) {
    result.status = FetchResult::Status::kTooLarge;
    return result;
  }
  result.status = FetchResult::Status::kOk;
  result.bytes = it->second;
  return result;
}

std::optional<std::string> MemoryStore::Load(const std::string& role) {
  auto it = files.find(role);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool MemoryStore::Save(const std::string& role, std::string_view bytes) {
  files[role] = std::string(bytes);
  return true;
}

}  // namespace tess::tuf::testing
