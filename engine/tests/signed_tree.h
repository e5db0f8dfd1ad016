// Signed metadata for an update server's tree, as a publisher writes it,
// with signing keys made by CNG (ECDSA P-256), so that the engine's tests
// sign under Wine where the engine runs: roots, and the timestamp,
// snapshot and targets that list the files a server serves.
#pragma once
#include <windows.h>
// After windows.h: it takes its types.
#include <bcrypt.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "http_server.h"
#include "signer.h"

namespace signed_test {

// A fresh folder at the root of the system drive ("C:\\trust-<pid>-<n>"),
// removed with its contents on destruction: where an administrator keeps
// what the engine trusts (a folder under a user's profile belongs to that
// user). path() has no trailing backslash.
class SystemDriveFolder {
 public:
  explicit SystemDriveFolder(const std::string& tag);
  ~SystemDriveFolder();
  SystemDriveFolder(const SystemDriveFolder&) = delete;
  SystemDriveFolder& operator=(const SystemDriveFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// A new ECDSA P-256 key pair, for the life of the object.
class SigningKey final : public tess::tuf::Signer {
 public:
  SigningKey();
  ~SigningKey() override;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // {"keytype": "ecdsa", "scheme": "ecdsa-sha2-nistp256", "keyval": {"public": PEM}}
  nlohmann::json PublicKeyObject() const override;
  // The DER signature over the SHA-256 of `message`.
  std::string Sign(std::string_view message) const override;

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_KEY_HANDLE key_ = nullptr;
  std::string pem_;
};

// A root of `version`, valid for a year, whose four roles are `key`'s
// (threshold 1), signed by `key` and by each of `alsoSignedBy`.
std::string SignedRoot(std::uint64_t version, const SigningKey& key,
                       const std::vector<const SigningKey*>& alsoSignedBy = {});

// Serves on `server`, any number of times, "/metadata/timestamp.json",
// "snapshot.json" and "targets.json" of `version`, valid for a year and
// signed by `key`, the targets listing each of `files` (request path ->
// bytes) by its path without the leading "/"; every other request gets 404
// (so the root chain ends where it is).
void ServeMetadata(tess_http::HttpServer& server, const SigningKey& key, std::uint64_t version,
                   const std::map<std::string, std::string>& files);

}  // namespace signed_test
