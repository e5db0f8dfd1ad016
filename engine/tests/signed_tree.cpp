#include "signed_tree.h"

#include <gtest/gtest.h>

#include <ctime>

#include "cng_signature_check.h"
#include "fixtures.h"
#include "metadata.h"
#include "metadata_writer.h"

namespace signed_test {

namespace {

constexpr std::int64_t kYear = 365LL * 24 * 60 * 60;

std::int64_t InAYear() { return static_cast<std::int64_t>(std::time(nullptr)) + kYear; }

const tess::tuf::SignatureCheck& Crypto() {
  static const tess::tuf::CngSignatureCheck crypto;
  return crypto;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
  }
  return out;
}

// One unsigned big-endian integer as DER.
std::string DerInteger(std::string value) {
  while (value.size() > 1 && value[0] == '\0' && !(static_cast<unsigned char>(value[1]) & 0x80)) value.erase(0, 1);
  if (static_cast<unsigned char>(value[0]) & 0x80) value.insert(0, 1, '\0');
  return std::string("\x02", 1) + static_cast<char>(value.size()) + value;
}

std::string Signed(const nlohmann::json& part, const std::vector<const tess::tuf::Signer*>& signers) {
  std::string out;
  std::string reason;
  EXPECT_TRUE(tess::tuf::SignMetadata(part, signers, Crypto(), out, reason)) << reason;
  return out;
}

}  // namespace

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

SigningKey::SigningKey() {
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)));
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptGenerateKeyPair(algorithm_, &key_, 256, 0)));
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptFinalizeKeyPair(key_, 0)));
  // BCRYPT_ECCKEY_BLOB, then X and Y; the SubjectPublicKeyInfo of a P-256
  // key is a fixed head and the uncompressed point.
  UCHAR blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64] = {};
  ULONG size = 0;
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptExportKey(key_, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0)));
  static constexpr unsigned char kHead[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                            0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01,
                                            0x07, 0x03, 0x42, 0x00, 0x04};
  std::string der(reinterpret_cast<const char*>(kHead), sizeof kHead);
  der.append(reinterpret_cast<const char*>(blob) + sizeof(BCRYPT_ECCKEY_BLOB), 64);
  pem_ = "-----BEGIN PUBLIC KEY-----\n" + Base64(der) + "\n-----END PUBLIC KEY-----\n";
}

SigningKey::~SigningKey() {
  if (key_) BCryptDestroyKey(key_);
  if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
}

nlohmann::json SigningKey::PublicKeyObject() const {
  return {{"keytype", "ecdsa"}, {"scheme", "ecdsa-sha2-nistp256"}, {"keyval", {{"public", pem_}}}};
}

std::string SigningKey::Sign(std::string_view message) const {
  auto hasher = Crypto().NewSha256();
  hasher->Add(message.data(), message.size());
  tess::tuf::Sha256Digest digest = hasher->Finish();
  UCHAR raw[64] = {};
  ULONG size = 0;
  if (!BCRYPT_SUCCESS(BCryptSignHash(key_, nullptr, digest.data(), static_cast<ULONG>(digest.size()), raw,
                                     sizeof raw, &size, 0)) ||
      size != sizeof raw)
    return "";
  const std::string r = DerInteger(std::string(reinterpret_cast<const char*>(raw), 32));
  const std::string s = DerInteger(std::string(reinterpret_cast<const char*>(raw) + 32, 32));
  return std::string("\x30", 1) + static_cast<char>(r.size() + s.size()) + r + s;
}

std::string SignedRoot(std::uint64_t version, const SigningKey& key, const std::vector<const SigningKey*>& alsoSignedBy) {
  std::map<std::string, tess::tuf::RoleKeyObjects> roles;
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) roles[role].keys = {key.PublicKeyObject()};
  std::vector<const tess::tuf::Signer*> signers = {&key};
  for (const SigningKey* other : alsoSignedBy) signers.push_back(other);
  return Signed(tess::tuf::RootSigned(version, InAYear(), false, roles, Crypto()), signers);
}

void ServeMetadata(tess_http::HttpServer& server, const SigningKey& key, std::uint64_t version,
                   const std::map<std::string, std::string>& files) {
  std::map<std::string, tess::tuf::TargetFile> targets;
  for (const auto& file : files) {
    tess::tuf::TargetFile target;
    target.length = file.second.size();
    target.hashes["sha256"] = tess::tuf::Sha256Hex(file.second, Crypto());
    targets[file.first.substr(1)] = target;
  }
  const std::string targetsJson = Signed(tess::tuf::TargetsSigned(version, InAYear(), targets), {&key});
  const std::string snapshotJson = Signed(
      tess::tuf::SnapshotSigned(version, InAYear(),
                                {{"targets.json", tess::tuf::DescribeMetaFile(version, targetsJson, Crypto())}}),
      {&key});
  const std::string timestampJson = Signed(
      tess::tuf::TimestampSigned(version, InAYear(), tess::tuf::DescribeMetaFile(version, snapshotJson, Crypto())),
      {&key});
  server.Allow("/metadata/timestamp.json", tess_http::Response::Ok(timestampJson));
  server.Allow("/metadata/snapshot.json", tess_http::Response::Ok(snapshotJson));
  server.Allow("/metadata/targets.json", tess_http::Response::Ok(targetsJson));
  server.SetFallback([](const tess_http::Request&) { return tess_http::Response::Status(404); });
}

}  // namespace signed_test
