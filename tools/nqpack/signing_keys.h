// The publisher's keys: making a key pair (`nqpack keygen`) and reading a
// keys folder, whose roles.json says which keys sign each top-level role and
// how many signatures each needs:
//
//   {
//     "root":      {"keys": ["root-1.key", "root-2.key", "root-3.pub.json"], "threshold": 2},
//     "targets":   {"keys": ["targets.key"], "threshold": 1},
//     "snapshot":  {"keys": ["online.key"],  "threshold": 1},
//     "timestamp": {"keys": ["online.key"],  "threshold": 1}
//   }
//
// Key files are named by their plain file names in the folder. A ".key" file
// is a private key (PEM, readable by its owner only) that signs; a
// ".pub.json" file lists a key whose private half is kept elsewhere: it
// counts in the root but does not sign here. A role that signs needs at least
// its threshold of private keys (checked where it signs). The folder,
// roles.json and every key file are read as key_folder.h says: none that
// another user may write, no link, each opened once.
// No message ever quotes a key file's contents: a fault names the file.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "metadata_writer.h"
#include "signer.h"

namespace nqpack {

enum class NewKeyType { kEcdsa, kEd25519, kRsa };

// Writes OUT.key (private PEM, created with mode 0600) and OUT.pub.json
// ({"keyid": ID, "key": KEY OBJECT}); `keyid` receives the key id. Refuses
// when either file exists. False with `error` on any failure, and then
// neither file is left.
bool MakeKeyPair(NewKeyType type, const std::string& out, std::string* keyid, std::string* error);

// The keys of one role as roles.json lists them.
struct RoleKeySet {
  std::vector<nlohmann::json> keys;                      // every listed key's public object, in order
  std::vector<std::shared_ptr<tess::tuf::Signer>> signers;  // the private ones
  std::uint64_t threshold = 1;
};

// The four top-level roles by name.
struct KeySet {
  std::map<std::string, RoleKeySet> roles;
  std::vector<std::string> files;  // every file read: roles.json and the key files
  // The public side, as a root lists it.
  std::map<std::string, tess::tuf::RoleKeyObjects> RootRoles() const;
};

// Reads DIR/roles.json and the key files it names. False with `error`
// naming the folder or file (and role) at fault.
bool LoadKeySet(const std::string& dir, const tess::tuf::SignatureCheck& crypto, KeySet* keys, std::string* error);

}  // namespace nqpack
