/*
 * Loads the signing keys that a key folder's roles.json names, and makes new key pairs. LoadKeySet
 * reads roles.json through KeyFolder and, for each of the four roles, loads every listed file: a
 * .key file goes through OpenSSL into a signer plus its public key, and a .pub.json file becomes a
 * public key only, after its key id is checked. The result pairs each role's public keys and
 * threshold, which RootRoles hands to the root metadata, with the signers whose private keys are
 * at hand, and `files` records every path named. MakeKeyPair writes a new private key and its
 * public file, and never replaces an existing file.
 */
#include "signing_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "canonical_json.h"
#include "key_folder.h"
#include "metadata.h"
#include "openssl_signature_check.h"
#include "openssl_signer.h"

namespace nqpack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The four roles roles.json must hold, no more and no fewer.
const char* const kRoleNames[] = {"root", "targets", "snapshot", "timestamp"};
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

// Creates `path` with `mode` (never an existing file or a link) and writes
// `bytes`; the mode holds from the first moment the file exists.
bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode, std::string* error) {
  // O_EXCL fails on any existing name and O_NOFOLLOW refuses a final symbolic link, so nothing is
  // written through another file; `mode` is applied at creation and reduced only by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = path + ": " + (errno == EEXIST ? std::string("exists; it is not replaced") : std::strerror(errno));
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop resumes from `done`; an interrupted call is
  // retried, and a return of 0 counts as failure so the loop cannot spin.
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // fsync comes before close, and close is attempted even after a failure so the descriptor is
  // always released.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    *error = path + ": cannot write: " + std::strerror(errno);
    // A partly written file is removed, so a failure leaves nothing behind.
    unlink(path.c_str());
  }
  return ok;
}

bool LoadPrivateKey(const KeyFolder& folder, const std::string& name, RoleKeySet* role, std::string* error) {
  std::string pem, reason;
  if (!folder.Read(name, KeyFileKind::kPrivate, kMaxKeyFileBytes, &pem, error)) return false;
  std::shared_ptr<tess::tuf::Signer> signer = tess::tuf::LoadOpenSslSigner(pem, reason);
  // The PEM text is overwritten once it is parsed, whatever the outcome.
  std::fill(pem.begin(), pem.end(), '\0');
  if (!signer) {
    *error = folder.PathOf(name) + ": " + reason;
    return false;
  }
  // A private key adds to both `keys` and `signers`, a public key only to `keys`; so
  // signers.size() counts the private keys held, which Sign compares with the threshold.
  role->keys.push_back(signer->PublicKeyObject());
  role->signers.push_back(std::move(signer));
  return true;
}

bool LoadPublicKey(const KeyFolder& folder, const std::string& name, const tess::tuf::SignatureCheck& crypto,
                   RoleKeySet* role, std::string* error) {
  const std::string path = folder.PathOf(name);
  std::string text, reason;
  if (!folder.Read(name, KeyFileKind::kShared, kMaxKeyFileBytes, &text, error)) return false;
  Json value;
  if (!tess::tuf::ReadJson(text, value, reason)) {
    *error = path + ": not JSON: " + reason;
    return false;
  }
  if (!value.is_object() || !value.contains("key") || !value["key"].is_object() || !value.contains("keyid") ||
      !value["keyid"].is_string()) {
    *error = path + ": not a public key file (\"keyid\" and \"key\" expected)";
    return false;
  }
  // The stated keyid must be the one computed from the key object, so a file cannot pair a key
  // with another key's id.
  const auto id = tess::tuf::ComputeKeyId(value["key"], crypto);
  if (!id || *id != value["keyid"].get<std::string>()) {
    *error = path + ": the key id is not the key's";
    return false;
  }
  role->keys.push_back(value["key"]);
  return true;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool MakeKeyPair(NewKeyType type, const std::string& out, std::string* keyid, std::string* error) {
  const std::string keyPath = out + ".key", publicPath = out + ".pub.json";
  std::error_code ec;
  for (const std::string& path : {keyPath, publicPath}) {
    // symlink_status makes a dangling link count as existing; both names are checked before any
    // key is generated.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
      *error = path + ": exists; it is not replaced";
      return false;
    }
  }
  tess::tuf::KeyKind kind = tess::tuf::KeyKind::kEcdsaP256;
  int bits = 2048;
  if (type == NewKeyType::kEd25519) kind = tess::tuf::KeyKind::kEd25519;
  // ECDSA P-256 is the default; RSA-PSS uses 3072 bits.
  if (type == NewKeyType::kRsa) kind = tess::tuf::KeyKind::kRsaPss, bits = 3072;
  std::string pem;
  const auto signer = tess::tuf::GenerateOpenSslSigner(kind, bits, &pem);
  if (!signer) {
    *error = "the key could not be made";
    return false;
  }
  const auto crypto = tess::tuf::NewOpenSslSignatureCheck();
  const Json key = signer->PublicKeyObject();
  const auto id = tess::tuf::ComputeKeyId(key, *crypto);
  // The key id is computed before any file is written, so this failure leaves nothing on disk.
  if (!id) {
    *error = "the key could not be made";
    return false;
  }
  // The private key is written with mode 0600 and the public file with 0644; if the public file
  // fails, the private key is removed so no half pair remains.
  const bool ok = WriteNewFile(keyPath, pem, 0600, error);
  std::fill(pem.begin(), pem.end(), '\0');
  if (!ok) return false;
  const Json publicFile = {{"keyid", *id}, {"key", key}};
  if (!WriteNewFile(publicPath, publicFile.dump(2) + "\n", 0644, error)) {
    unlink(keyPath.c_str());
    return false;
  }
  *keyid = *id;
  return true;
}

std::map<std::string, tess::tuf::RoleKeyObjects> KeySet::RootRoles() const {
  std::map<std::string, tess::tuf::RoleKeyObjects> out;
  for (const auto& [name, role] : roles) out[name] = {role.keys, role.threshold};
  return out;
}

bool LoadKeySet(const std::string& dir, const tess::tuf::SignatureCheck& crypto, KeySet* keys, std::string* error) {
  KeyFolder folder;
  if (!folder.Open(dir, error)) return false;
  const std::string rolesPath = folder.PathOf("roles.json");
  std::string text, reason;
  if (!folder.Read("roles.json", KeyFileKind::kShared, kMaxKeyFileBytes, &text, error)) return false;
  keys->files.push_back(rolesPath);
  Json value;
  if (!tess::tuf::ReadJson(text, value, reason)) {
    *error = rolesPath + ": not JSON: " + reason;
    return false;
  }
  const auto fail = [&](const std::string& what) {
    *error = rolesPath + ": " + what;
    return false;
  };
  if (!value.is_object()) return fail("not an object of roles");
  // Unknown role names are refused first, before any key file is read.
  for (const auto& [name, entry] : value.items()) {
    if (std::find(std::begin(kRoleNames), std::end(kRoleNames), name) == std::end(kRoleNames)) {
      return fail("unknown role \"" + name + "\" (root, targets, snapshot and timestamp are signed here)");
    }
  }
  for (const char* name : kRoleNames) {
    if (!value.contains(name)) return fail(std::string(name) + ": missing");
    const Json& entry = value[name];
    // Each role must be exactly {"keys": [...], "threshold": N}: a non-empty array and a
    // non-negative integer, with no other member.
    if (!entry.is_object() || !entry.contains("keys") || !entry["keys"].is_array() || entry["keys"].empty() ||
        !entry.contains("threshold") || !entry["threshold"].is_number_unsigned() || entry.size() != 2) {
      return fail(std::string(name) + ": {\"keys\": [key files], \"threshold\": N} expected");
    }
    RoleKeySet role;
    role.threshold = entry["threshold"].get<std::uint64_t>();
    std::set<std::string> ids;
    for (const Json& file : entry["keys"]) {
      if (!file.is_string() || file.get<std::string>().empty()) return fail(std::string(name) + ": a key file name is not text");
      const std::string fileName = file.get<std::string>();
      // The path is recorded before the file is loaded, so after a failed load the last entry of
      // `files` names that file.
      keys->files.push_back(folder.PathOf(fileName));
      bool ok = false;
      // The suffix chooses the loader, so one role may mix private and public key files.
      if (EndsWith(fileName, ".pub.json")) {
        ok = LoadPublicKey(folder, fileName, crypto, &role, error);
      } else if (EndsWith(fileName, ".key")) {
        ok = LoadPrivateKey(folder, fileName, &role, error);
      } else {
        return fail(std::string(name) + ": " + fileName + " is neither a .key nor a .pub.json file");
      }
      if (!ok) return false;
      // Key ids are compared within the role, so the same key listed as both NAME.key and
      // NAME.pub.json is refused.
      if (!ids.insert(tess::tuf::ComputeKeyId(role.keys.back(), crypto).value_or("")).second) {
        return fail(std::string(name) + ": the key of " + fileName + " is listed twice");
      }
    }
    // The threshold counts every listed key, private or public: 3 keys allow 1 to 3, so 0 or 4 is
    // refused; whether enough private keys are present is checked only when signing.
    if (role.threshold < 1 || role.threshold > role.keys.size()) {
      return fail(std::string(name) + ": threshold " + std::to_string(role.threshold) + " is not between 1 and its " +
                  std::to_string(role.keys.size()) + " keys");
    }
    keys->roles[name] = std::move(role);
  }
  return true;
}

}  // namespace nqpack
