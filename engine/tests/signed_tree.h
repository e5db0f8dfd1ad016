// Signed metadata for an update server's tree, as a publisher writes it,
// with signing keys made by CNG (ECDSA P-256), so that the engine's tests
// sign under Wine where the engine runs: roots, and the timestamp, snapshot
// and targets (with delegated roles of any name) that list the files a
// server serves under "/metadata/". Every file is valid until 2100.
//
// A tree signed by one key, trusted through the TrustRoot policy:
//
//   update_test::UpdateServer server;     // sets the server policy first
//   ... server.tree().AddPackage(...), SetManifest(...) ...
//   signed_test::SignedTree signer;
//   signer.Publish(server.tree(), {{"Team", {"PACK/a.ui"}}});
//   signer.Expect(server.http(), "timestamp.json");
//   signed_test::TrustRootPolicy trust(signer.Root());
//
// Or keys and roots of the test's own, served by ServeMetadata.
#pragma once
#include <windows.h>
// After windows.h: it takes its types.
#include <bcrypt.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "http_server.h"
#include "server_tree.h"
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

// A root of `version` whose four roles are `key`'s (threshold 1), signed by
// `key` and by each of `alsoSignedBy`.
std::string SignedRoot(std::uint64_t version, const SigningKey& key,
                       const std::vector<const SigningKey*>& alsoSignedBy = {});

// Serves on `server`, any number of times, "/metadata/timestamp.json",
// "snapshot.json" and "targets.json" of `version`, signed by `key`, the
// targets listing each of `files` (request path -> bytes) by its path
// without the leading "/"; every other request gets 404 (so the root chain
// ends where it is).
void ServeMetadata(tess_http::HttpServer& server, const SigningKey& key, std::uint64_t version,
                   const std::map<std::string, std::string>& files);

// A delegated role and the target paths it lists ("PACK/a.ui"); the targets
// role delegates exactly those paths to it.
struct DelegatedFiles {
  std::string role;
  std::vector<std::string> paths;
};

// The metadata of a tree whose every role is one key's, version after version.
class SignedTree {
 public:
  SignedTree() = default;
  SignedTree(const SignedTree&) = delete;
  SignedTree& operator=(const SignedTree&) = delete;

  // Publishes the next version of the metadata of every file in `tree`
  // (each request path "/X" is the target "X"): root 1 the first time, then
  // targets, the delegated roles, snapshot and timestamp. A file listed by
  // a delegation is listed by that role alone. The files are kept here, not
  // in the tree (a role's file may take a name that no Windows folder can
  // hold, such as "con.json").
  void Publish(const tess_test::ServerTree& tree, const std::vector<DelegatedFiles>& delegations = {});

  // "1.root.json" as published: what the client trusts first.
  const std::string& Root() const { return root_; }
  // The latest file of that name under "/metadata/" ("timestamp.json").
  const std::string& File(const std::string& name) const;
  // The name under "/metadata/" of a role's file ("targets.json", a
  // delegated role's name encoded as the client asks for it).
  static std::string FileOf(const std::string& role);
  // Lets `server` answer "/metadata/<name>" with the file, as often as `times` says.
  void Expect(tess_http::HttpServer& server, const std::string& name,
              tess_http::HttpServer::Times times = tess_http::HttpServer::Times::kOnce) const;

 private:
  SigningKey key_;
  std::string root_;
  std::map<std::string, std::string> files_;  // name under "/metadata/" -> bytes
  std::uint64_t version_ = 0;
};

// The TrustRoot policy naming a file that holds `root`, for the lifetime of
// the object; the value and the file are removed afterwards.
class TrustRootPolicy {
 public:
  explicit TrustRootPolicy(const std::string& root);
  ~TrustRootPolicy();
  TrustRootPolicy(const TrustRootPolicy&) = delete;
  TrustRootPolicy& operator=(const TrustRootPolicy&) = delete;

 private:
  tess_test::TempDir folder_{"trust-root"};
};

}  // namespace signed_test
