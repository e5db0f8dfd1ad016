/*
 * Builds signed TUF metadata for tests and installs a root for the engine to trust. SigningKey
 * makes an ECDSA P-256 key through CNG, exports its public half as PEM and signs messages into DER
 * signatures; SignedRoot and SignedTargets use it to sign root, targets, delegated targets,
 * snapshot and timestamp files that all expire at kFarFuture. SignedTree keeps one key, a version
 * and the latest files: each Publish signs a new version from a ServerTree, and Expect hands one
 * file to an HttpServer. TrustRootPolicy writes a root into a fresh SystemDriveFolder and points
 * the machine policy value at it until it is destroyed.
 */
#include "signed_tree.h"

#include <wincrypt.h>

#include <gtest/gtest.h>

#include "cng_signature_check.h"
#include "metadata.h"
#include "metadata_writer.h"
#include "policy_values.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "tuf_client.h"

namespace signed_test {

namespace {

using Json = nlohmann::json;

// "2100-01-01T00:00:00Z"
constexpr std::int64_t kFarFuture = 4102444800;

// One CNG check is built on first use and shared for hashing, key ids, signing and describing
// files.
const tess::tuf::SignatureCheck& Crypto() {
  static const tess::tuf::CngSignatureCheck crypto;
  return crypto;
}

// A DER INTEGER of the big-endian unsigned `bytes`, in its shortest form.
std::string DerInteger(const unsigned char* bytes, std::size_t size) {
  while (size > 1 && bytes[0] == 0) ++bytes, --size;
  // Leading zero bytes are dropped, keeping at least one; a zero is put back when the top bit is
  // set so the value stays positive. For example, 32 bytes starting 00 9A become 31 bytes, then
  // get a pad, giving 02 20 00 9A. The length is a single byte, which is enough for the 32-byte
  // inputs used here.
  std::string out(1, '\x02');
  const bool pad = bytes[0] & 0x80;
  out += static_cast<char>(size + (pad ? 1 : 0));
  if (pad) out += '\0';
  out.append(reinterpret_cast<const char*>(bytes), size);
  return out;
}

// `der` as a PEM block of that label, 64 characters a line.
std::string Pem(const std::string& label, const std::vector<unsigned char>& der) {
  // The first call only asks for the size, which includes the terminating zero; after the second
  // call chars holds the written length, so the resize drops that zero.
  DWORD chars = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, nullptr, &chars);
  std::string base64(chars, '\0');
  EXPECT_TRUE(CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, &base64[0], &chars));
  base64.resize(chars);
  std::string pem = "-----BEGIN " + label + "-----\n";
  // Cuts the base64 into 64-character lines; the last line may be shorter.
  for (std::size_t at = 0; at < base64.size(); at += 64) pem += base64.substr(at, 64) + "\n";
  return pem + "-----END " + label + "-----\n";
}

// A signing failure is reported through the test with its reason, and whatever is in out is still
// returned.
std::string Signed(const Json& part, const std::vector<const tess::tuf::Signer*>& signers) {
  std::string out;
  std::string reason;
  EXPECT_TRUE(tess::tuf::SignMetadata(part, signers, Crypto(), out, reason)) << reason;
  return out;
}

// The targets of `version` listing each of `files` (target path -> bytes)
// but those a delegation lists, each delegated role listing its own, then
// the snapshot and the timestamp, all signed by `key`: name under
// "/metadata/" -> bytes.
std::map<std::string, std::string> SignedTargets(const SigningKey& key, std::uint64_t version,
                                                 const std::map<std::string, std::string>& files,
                                                 const std::vector<DelegatedFiles>& delegations) {
  // If two delegations list the same path, the later one wins.
  const Json keyObject = key.PublicKeyObject();
  std::map<std::string, std::string> listedBy;  // target path -> role
  for (const auto& delegation : delegations)
    for (const std::string& path : delegation.paths) listedBy[path] = delegation.role;
  std::map<std::string, std::map<std::string, tess::tuf::TargetFile>> targets;  // role -> path -> file
  // The top-level targets role and every delegated role get an entry even when they list no files,
  // so each still gets a signed file.
  targets["targets"];
  for (const auto& delegation : delegations) targets[delegation.role];
  for (const auto& [path, bytes] : files) {
    tess::tuf::TargetFile file;
    file.length = bytes.size();
    file.hashes["sha256"] = tess::tuf::Sha256Hex(bytes, Crypto());
    const auto role = listedBy.find(path);
    targets[role == listedBy.end() ? "targets" : role->second][path] = file;
  }

  std::map<std::string, std::string> out;
  std::map<std::string, tess::tuf::MetaFile> meta;
  // Roles come out in name order. out is keyed by the encoded file name, while the snapshot's meta
  // is keyed by the plain role name plus ".json".
  for (const auto& [role, listed] : targets) {
    Json signedPart = tess::tuf::TargetsSigned(version, kFarFuture, listed);
    // Only the top-level targets file carries delegations. Every delegated role trusts the same
    // key with threshold 1 and is terminating.
    if (role == "targets" && !delegations.empty()) {
      const std::string keyId = *tess::tuf::ComputeKeyId(keyObject, Crypto());
      Json roles = Json::array();
      for (const auto& delegation : delegations) {
        roles.push_back({{"name", delegation.role},
                         {"keyids", Json::array({keyId})},
                         {"threshold", 1},
                         {"terminating", true},
                         {"paths", Json(delegation.paths)}});
      }
      Json keys = Json::object();
      keys[keyId] = keyObject;
      signedPart["delegations"] = {{"keys", keys}, {"roles", roles}};
    }
    const std::string bytes = Signed(signedPart, {&key});
    out[SignedTree::FileOf(role)] = bytes;
    meta[role + ".json"] = tess::tuf::DescribeMetaFile(version, bytes, Crypto());
  }
  // The snapshot must be signed after every targets file it describes, and the timestamp after the
  // snapshot, because each one hashes the bytes that came before it.
  const std::string snapshot = Signed(tess::tuf::SnapshotSigned(version, kFarFuture, meta), {&key});
  out["snapshot.json"] = snapshot;
  out["timestamp.json"] = Signed(
      tess::tuf::TimestampSigned(version, kFarFuture, tess::tuf::DescribeMetaFile(version, snapshot, Crypto())),
      {&key});
  return out;
}

}  // namespace

// Uses the first three characters of the Windows directory, e.g. "C:\" gives "C:\tag-<pid>-<n>".
// The static counter moves on until CreateDirectoryA succeeds; any error other than already-exists
// records a failure, and path_ then names a folder that was not created.
SystemDriveFolder::SystemDriveFolder(const std::string& tag) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(windows, 3) + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot make " << path_ << ", error " << GetLastError();
      break;
    }
  }
}

SystemDriveFolder::~SystemDriveFolder() { tess_test::RemoveTree(path_); }

// The CNG steps are checked with EXPECT, so a failure is recorded and construction carries on.
SigningKey::SigningKey() {
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)));
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptGenerateKeyPair(algorithm_, &key_, 256, 0)));
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptFinalizeKeyPair(key_, 0)));
  // BCRYPT_ECCKEY_BLOB, then X and Y; the SubjectPublicKeyInfo of a P-256
  // key is a fixed head and the uncompressed point.
  UCHAR blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64] = {};
  // The blob holds a header followed by 32-byte X and 32-byte Y; the DER is the fixed head
  // followed by those 64 bytes.
  ULONG size = 0;
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptExportKey(key_, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0)));
  static constexpr unsigned char kHead[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                            0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01,
                                            0x07, 0x03, 0x42, 0x00, 0x04};
  std::vector<unsigned char> der(kHead, kHead + sizeof kHead);
  der.insert(der.end(), blob + sizeof(BCRYPT_ECCKEY_BLOB), blob + sizeof blob);
  pem_ = Pem("PUBLIC KEY", der);
}

SigningKey::~SigningKey() {
  if (key_) BCryptDestroyKey(key_);
  if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
}

// The PEM from the constructor is the public value of the key object put into metadata and used
// for its key id.
nlohmann::json SigningKey::PublicKeyObject() const {
  return {{"keytype", "ecdsa"}, {"scheme", "ecdsa-sha2-nistp256"}, {"keyval", {{"public", pem_}}}};
}

// Hashes the message with SHA-256; BCryptSignHash returns r and s as 32 bytes each. A failure, or
// any size other than 64, returns an empty string. Otherwise the result is a DER SEQUENCE of the
// two INTEGERs, whose one-byte length holds because the body is at most 70 bytes.
std::string SigningKey::Sign(std::string_view message) const {
  auto hasher = Crypto().NewSha256();
  hasher->Add(message.data(), message.size());
  tess::tuf::Sha256Digest digest = hasher->Finish();
  unsigned char raw[64] = {};
  ULONG size = 0;
  if (!BCRYPT_SUCCESS(BCryptSignHash(key_, nullptr, digest.data(), static_cast<ULONG>(digest.size()), raw,
                                     sizeof raw, &size, 0)) ||
      size != sizeof raw)
    return "";
  const std::string body = DerInteger(raw, 32) + DerInteger(raw + 32, 32);
  return std::string(1, '\x30') + static_cast<char>(body.size()) + body;
}

// The one key is listed for all four roles; each key in alsoSignedBy adds another signature to the
// same root.
std::string SignedRoot(std::uint64_t version, const SigningKey& key, const std::vector<const SigningKey*>& alsoSignedBy) {
  std::map<std::string, tess::tuf::RoleKeyObjects> roles;
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) roles[role].keys = {key.PublicKeyObject()};
  std::vector<const tess::tuf::Signer*> signers = {&key};
  for (const SigningKey* other : alsoSignedBy) signers.push_back(other);
  return Signed(tess::tuf::RootSigned(version, kFarFuture, false, roles, Crypto()), signers);
}

// Request paths must start with "/", which is cut off to make the target path, e.g. "/a/b.bin"
// becomes "a/b.bin". Each metadata file is allowed under "/metadata/", and any other request gets
// 404.
void ServeMetadata(tess_http::HttpServer& server, const SigningKey& key, std::uint64_t version,
                   const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> targets;  // target path -> bytes
  for (const auto& [requestPath, bytes] : files) targets[requestPath.substr(1)] = bytes;
  for (const auto& [name, bytes] : SignedTargets(key, version, targets, {}))
    server.Allow("/metadata/" + name, tess_http::Response::Ok(bytes));
  server.SetFallback([](const tess_http::Request&) { return tess_http::Response::Status(404); });
}

// The encoded role name plus ".json" is used for both the top-level and the delegated targets
// files.
std::string SignedTree::FileOf(const std::string& role) { return tess::tuf::EncodedName(role) + ".json"; }

// The first Publish is version 1, and later ones count up. The root is signed once at version 1
// and then kept. files_ is overwritten name by name, so a file left out of a later publish keeps
// its older bytes.
void SignedTree::Publish(const tess_test::ServerTree& tree, const std::vector<DelegatedFiles>& delegations) {
  ++version_;
  if (root_.empty()) root_ = SignedRoot(1, key_);
  std::map<std::string, std::string> targets;  // target path -> bytes
  for (const std::string& requestPath : tree.RequestPaths()) targets[requestPath.substr(1)] = tree.Bytes(requestPath);
  for (const auto& [name, bytes] : SignedTargets(key_, version_, targets, delegations)) files_[name] = bytes;
}

// A missing name records a failure and returns a reference to a static empty string, which stays
// valid.
const std::string& SignedTree::File(const std::string& name) const {
  static const std::string kNone;
  const auto found = files_.find(name);
  EXPECT_TRUE(found != files_.end()) << "no metadata file " << name;
  return found == files_.end() ? kNone : found->second;
}

void SignedTree::Expect(tess_http::HttpServer& server, const std::string& name,
                        tess_http::HttpServer::Times times) const {
  server.Expect("/metadata/" + name, tess_http::Response::Ok(File(name)), times);
}

// The root is written into folder_ first, then the machine policy value is set to that file's
// path.
TrustRootPolicy::TrustRootPolicy(const std::string& root) {
  const std::string file = folder_.Join("root.json");
  EXPECT_TRUE(tess_test::WriteFileBytes(file, root)) << file;
  EXPECT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy, file, true));
}

// Only the policy value is deleted here; folder_ is destroyed after this body runs.
TrustRootPolicy::~TrustRootPolicy() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), tess::kTrustRootPolicy);
}

}  // namespace signed_test
