/*
 * Builds the "signed" JSON objects of root, targets, snapshot and timestamp metadata from plain
 * values. Each builder starts from CommonMembers, which sets _type, spec_version, version and the
 * expiry written as UTC text, then adds its own members. Root files each role's key objects under
 * ids computed through the given SignatureCheck. DescribeMetaFile hashes a file's bytes into the
 * MetaFile that SnapshotSigned and TimestampSigned write through MetaJson.
 */
#include "metadata_writer.h"

namespace tess::tuf {

using Json = nlohmann::json;

namespace {

// The expiry goes through FormatUtcTime, so it lands in the "YYYY-MM-DDTHH:MM:SSZ" form that
// ParseUtcTime reads back.
Json CommonMembers(const char* type, std::uint64_t version, std::int64_t expires) {
  return {{"_type", type}, {"spec_version", kWrittenSpecVersion}, {"version", version},
          {"expires", FormatUtcTime(expires)}};
}

// Length and hashes are written only when set; an empty hash map leaves "hashes" out rather than
// writing an empty object.
Json MetaJson(const MetaFile& file) {
  Json entry = {{"version", file.version}};
  if (file.length) entry["length"] = *file.length;
  if (!file.hashes.empty()) entry["hashes"] = file.hashes;
  return entry;
}

}  // namespace

std::vector<std::string> KeyIds(const std::vector<Json>& keys, const SignatureCheck& crypto) {
  std::vector<std::string> ids;
  // value_or keeps one id per key, so ids stay aligned index for index with `keys`, which
  // RootSigned relies on.
  for (const Json& key : keys) ids.push_back(ComputeKeyId(key, crypto).value_or(""));
  return ids;
}

Json RootSigned(std::uint64_t version, std::int64_t expires, bool consistent_snapshot,
                const std::map<std::string, RoleKeyObjects>& roles, const SignatureCheck& crypto) {
  Json keys = Json::object();
  Json role_list = Json::object();
  for (const auto& [name, role] : roles) {
    Json ids = Json::array();
    const std::vector<std::string> role_ids = KeyIds(role.keys, crypto);
    for (std::size_t i = 0; i < role.keys.size(); ++i) {
      // A key shared by several roles has the same id each time, so this assignment keeps one
      // entry in "keys" while every role still lists the id.
      keys[role_ids[i]] = role.keys[i];
      ids.push_back(role_ids[i]);
    }
    role_list[name] = {{"keyids", ids}, {"threshold", role.threshold}};
  }
  Json signed_part = CommonMembers("root", version, expires);
  signed_part["consistent_snapshot"] = consistent_snapshot;
  signed_part["keys"] = keys;
  signed_part["roles"] = role_list;
  return signed_part;
}

Json TargetsSigned(std::uint64_t version, std::int64_t expires, const std::map<std::string, TargetFile>& targets) {
  Json list = Json::object();
  for (const auto& [path, file] : targets) list[path] = {{"length", file.length}, {"hashes", file.hashes}};
  Json signed_part = CommonMembers("targets", version, expires);
  signed_part["targets"] = list;
  return signed_part;
}

Json SnapshotSigned(std::uint64_t version, std::int64_t expires, const std::map<std::string, MetaFile>& meta) {
  Json list = Json::object();
  for (const auto& [name, file] : meta) list[name] = MetaJson(file);
  Json signed_part = CommonMembers("snapshot", version, expires);
  signed_part["meta"] = list;
  return signed_part;
}

Json TimestampSigned(std::uint64_t version, std::int64_t expires, const MetaFile& snapshot) {
  Json signed_part = CommonMembers("timestamp", version, expires);
  signed_part["meta"] = {{"snapshot.json", MetaJson(snapshot)}};
  return signed_part;
}

MetaFile DescribeMetaFile(std::uint64_t version, std::string_view bytes, const SignatureCheck& crypto) {
  MetaFile file;
  file.version = version;
  // The length is the whole byte count (1234 bytes give "length": 1234), and only a SHA-256 hash
  // is recorded.
  file.length = bytes.size();
  file.hashes["sha256"] = Sha256Hex(bytes, crypto);
  return file;
}

}  // namespace tess::tuf
