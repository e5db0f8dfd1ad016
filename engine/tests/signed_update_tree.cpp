/*
 * Publishes signed update metadata for a test server tree and points the engine at its first root.
 * One CNG ECDSA P-256 key, kept for the SignedTree's life, signs every role. Each Publish bumps
 * the shared version and signs root 1 on the first call only. It then signs the targets and
 * delegated roles, then a snapshot that describes those signed files, then a timestamp that
 * describes the snapshot. All of them are kept in files_ for Expect to serve. TrustRootPolicy
 * writes a root to a temporary folder and sets the HKLM TrustRoot value to that file until it is
 * destroyed.
 */
#include "signed_update_tree.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <map>

#include "cng_signature_check.h"
#include "metadata.h"
#include "metadata_writer.h"
#include "policy_values.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "signer.h"
#include "tuf_client.h"

namespace update_test {

namespace {

using Json = nlohmann::json;

// "2100-01-01T00:00:00Z"
constexpr std::int64_t kFarFuture = 4102444800;

// A single function-local static, built on first use, serves every key id, hash and signing call
// below.
const tess::tuf::SignatureCheck& Crypto() {
  static const tess::tuf::CngSignatureCheck crypto;
  return crypto;
}

// A DER INTEGER of the big-endian unsigned `bytes`, in its shortest form.
std::string DerInteger(const unsigned char* bytes, std::size_t size) {
  while (size > 1 && bytes[0] == 0) ++bytes, --size;
  std::string out(1, '\x02');
  // The 0x80 bit would make the INTEGER read as negative, so a zero byte goes in front. Example:
  // 32 bytes 00 9F ...: one zero is stripped, leaving 31 bytes, and 0x9F needs the pad, giving 02
  // 20 00 9F .... The result is at most 33 bytes, so the single length byte always fits.
  const bool pad = bytes[0] & 0x80;
  out += static_cast<char>(size + (pad ? 1 : 0));
  if (pad) out += '\0';
  out.append(reinterpret_cast<const char*>(bytes), size);
  return out;
}

}  // namespace

// An ECDSA P-256 key pair of CNG's.
struct SignedTree::Key final : tess::tuf::Signer {
  // Failures are only recorded as test failures, and construction goes on with null handles; the
  // destructor closes only the handles that were set.
  Key() {
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&ecdsa, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptGenerateKeyPair(ecdsa, &pair, 256, 0)));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptFinalizeKeyPair(pair, 0)));
  }
  ~Key() override {
    if (pair) BCryptDestroyKey(pair);
    if (sha256) BCryptCloseAlgorithmProvider(sha256, 0);
    if (ecdsa) BCryptCloseAlgorithmProvider(ecdsa, 0);
  }

  Json PublicKeyObject() const override {
    ULONG size = 0;
    // The first call, with no buffer, only reports the blob's size.
    BCryptExportKey(pair, nullptr, BCRYPT_ECCPUBLIC_BLOB, nullptr, 0, &size, 0);
    std::vector<unsigned char> blob(size);
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptExportKey(pair, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob.data(), size, &size, 0)));
    // SubjectPublicKeyInfo of an uncompressed point on P-256.
    static const unsigned char kPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                            0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01,
                                            0x07, 0x03, 0x42, 0x00, 0x04};
    std::vector<unsigned char> der(kPrefix, kPrefix + sizeof kPrefix);
    // The blob is a BCRYPT_ECCKEY_BLOB header followed by X and Y; dropping the header and
    // appending the coordinates after kPrefix completes the SubjectPublicKeyInfo.
    der.insert(der.end(), blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB), blob.end());
    DWORD chars = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // This call only asks for the length, which counts the terminating null; the second call
    // reports the count without it, hence the resize.
    CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, nullptr, &chars);
    std::string base64(chars, '\0');
    CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, &base64[0], &chars);
    base64.resize(chars);
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // The base64 is split into PEM's 64-character lines.
    for (std::size_t at = 0; at < base64.size(); at += 64) pem += base64.substr(at, 64) + "\n";
    pem += "-----END PUBLIC KEY-----\n";
    return {{"keytype", "ecdsa"}, {"scheme", "ecdsa-sha2-nistp256"}, {"keyval", {{"public", pem}}}};
  }

  std::string Sign(std::string_view message) const override {
    unsigned char digest[32] = {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(sha256, &hash, nullptr, 0, nullptr, 0, 0))) return {};
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                   static_cast<ULONG>(message.size()), 0);
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    unsigned char raw[64] = {};
    ULONG size = 0;
    // For P-256, CNG returns the signature raw as r then s, 32 bytes each; any other size, or a
    // failure, yields an empty signature.
    if (!BCRYPT_SUCCESS(BCryptSignHash(pair, nullptr, digest, sizeof digest, raw, sizeof raw, &size, 0)) ||
        size != sizeof raw)
      return {};
    const std::string body = DerInteger(raw, 32) + DerInteger(raw + 32, 32);
    // The body is two INTEGERs of at most 35 bytes each, so the SEQUENCE length fits in one byte.
    return std::string(1, '\x30') + static_cast<char>(body.size()) + body;
  }

  BCRYPT_ALG_HANDLE ecdsa = nullptr;
  BCRYPT_ALG_HANDLE sha256 = nullptr;
  BCRYPT_KEY_HANDLE pair = nullptr;
};

// One key for the object's life: every version, and the root, are signed by it.
SignedTree::SignedTree() : key_(std::make_unique<Key>()) {}
SignedTree::~SignedTree() = default;

std::string SignedTree::FileOf(const std::string& role) { return tess::tuf::EncodedName(role) + ".json"; }

void SignedTree::Publish(const tess_test::ServerTree& tree, const std::vector<DelegatedFiles>& delegations) {
  // The first Publish signs version 1; each later call signs the next.
  ++version_;
  const Json keyObject = key_->PublicKeyObject();
  const std::string keyId = *tess::tuf::ComputeKeyId(keyObject, Crypto());
  const auto sign = [&](const Json& signedPart) {
    std::string out, reason;
    EXPECT_TRUE(tess::tuf::SignMetadata(signedPart, {key_.get()}, Crypto(), out, reason)) << reason;
    return out;
  };
  // Root() stays this version-1 root on later Publish calls; no newer root is ever written.
  if (root_.empty()) {
    std::map<std::string, tess::tuf::RoleKeyObjects> roles;
    for (const char* role : {"root", "timestamp", "snapshot", "targets"}) roles[role].keys = {keyObject};
    root_ = sign(tess::tuf::RootSigned(1, kFarFuture, false, roles, Crypto()));
  }

  // Every file of the tree, by the role that lists it.
  std::map<std::string, std::string> listedBy;  // target path -> role
  for (const auto& delegation : delegations)
    for (const std::string& path : delegation.paths) listedBy[path] = delegation.role;
  std::map<std::string, std::map<std::string, tess::tuf::TargetFile>> targets;  // role -> path -> file
  // operator[] creates empty entries so the targets role and each delegated role get a file even
  // when they list nothing.
  targets["targets"];
  for (const auto& delegation : delegations) targets[delegation.role];
  for (const std::string& requestPath : tree.RequestPaths()) {
    // "/PACK/a.ui" becomes the target "PACK/a.ui".
    const std::string path = requestPath.substr(1);
    const std::string& bytes = tree.Bytes(requestPath);
    tess::tuf::TargetFile file;
    file.length = bytes.size();
    file.hashes["sha256"] = tess::tuf::Sha256Hex(bytes, Crypto());
    const auto role = listedBy.find(path);
    // Paths that no delegation names stay on the top-level targets role.
    targets[role == listedBy.end() ? "targets" : role->second][path] = file;
  }

  std::map<std::string, tess::tuf::MetaFile> meta;
  for (const auto& [role, files] : targets) {
    Json signedPart = tess::tuf::TargetsSigned(version_, kFarFuture, files);
    // Only the top-level targets carries delegations; each delegated role gets the same key id,
    // threshold 1, is terminating, and covers exactly its paths.
    if (role == "targets" && !delegations.empty()) {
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
    const std::string bytes = sign(signedPart);
    // files_ uses the encoded file name the client requests, while the snapshot's meta is keyed by
    // the plain role name.
    files_[FileOf(role)] = bytes;
    meta[role + ".json"] = tess::tuf::DescribeMetaFile(version_, bytes, Crypto());
  }
  // The snapshot is signed only after every role file exists, because it describes their bytes;
  // the timestamp then describes the snapshot, so this order is required.
  const std::string snapshot = sign(tess::tuf::SnapshotSigned(version_, kFarFuture, meta));
  files_["snapshot.json"] = snapshot;
  files_["timestamp.json"] = sign(tess::tuf::TimestampSigned(
      version_, kFarFuture, tess::tuf::DescribeMetaFile(version_, snapshot, Crypto())));
}

// When the name is missing, a failure is recorded and a static empty string is returned, so the
// reference stays valid.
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

TrustRootPolicy::TrustRootPolicy(const std::string& root) {
  const std::string file = folder_.Join("root.json");
  EXPECT_TRUE(tess_test::WriteFileBytes(file, root)) << file;
  EXPECT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy, file, true));
}

// Only the registry value is deleted here, and only if the policy key opens.
TrustRootPolicy::~TrustRootPolicy() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), tess::kTrustRootPolicy);
}

}  // namespace update_test
