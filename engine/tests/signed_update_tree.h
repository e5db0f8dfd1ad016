// Signed metadata for a test's server tree, as a publisher writes it: one
// ECDSA P-256 key made by Windows itself (CNG) signs every role, the targets
// role lists the tree's files (or delegates some of them to roles of any
// name), served under "/metadata/". The engine
// trusts the first root through the TrustRoot policy while the policy object
// lives.
//
//   update_test::UpdateServer server;     // sets the server policy first
//   ... server.tree().AddPackage(...), SetManifest(...) ...
//   update_test::SignedTree signer;
//   signer.Publish(server.tree(), {{"Team", {"PACK/a.ui"}}});
//   signer.Expect(server.http(), "timestamp.json");
//   update_test::TrustRootPolicy trust(signer.Root());
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "http_server.h"
#include "server_tree.h"

namespace update_test {

// A delegated role and the target paths it lists ("PACK/a.ui"); the targets
// role delegates exactly those paths to it.
struct DelegatedFiles {
  std::string role;
  std::vector<std::string> paths;
};

class SignedTree {
 public:
  SignedTree();
  ~SignedTree();
  SignedTree(const SignedTree&) = delete;
  SignedTree& operator=(const SignedTree&) = delete;

  // Publishes the next version of the metadata of every file in `tree`
  // (each request path "/X" is the target "X"): root 1 the first time, then
  // targets, the delegated roles, snapshot and timestamp, all valid until
  // 2100. A file listed by a delegation is listed by that role alone. The
  // files are kept here, not in the tree (a role's file may take a name
  // that no Windows folder can hold, such as "con.json").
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
  struct Key;
  std::unique_ptr<Key> key_;
  std::string root_;
  std::map<std::string, std::string> files_;  // name under "/metadata/" -> bytes
  unsigned version_ = 0;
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

}  // namespace update_test
