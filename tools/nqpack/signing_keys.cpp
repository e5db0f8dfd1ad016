#include "signing_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "canonical_json.h"
#include "metadata.h"
#include "openssl_signature_check.h"
#include "openssl_signer.h"

namespace nqpack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const char* const kRoleNames[] = {"root", "targets", "snapshot", "timestamp"};
constexpr std::uintmax_t kMaxKeyFileBytes = 64 * 1024;

// Creates `path` with `mode` (never an existing file or a link) and writes
// `bytes`; the mode holds from the first moment the file exists.
bool WriteNewFile(const std::string& path, const std::string& bytes, mode_t mode, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = path + ": " + (errno == EEXIST ? std::string("exists; it is not replaced") : std::strerror(errno));
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    *error = path + ": cannot write: " + std::strerror(errno);
    unlink(path.c_str());
  }
  return ok;
}

bool ReadSmallFile(const fs::path& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    *error = path.string() + ": cannot read: " + ec.message();
    return false;
  }
  if (size > kMaxKeyFileBytes) {
    *error = path.string() + ": larger than a key file can be";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) {
    *error = path.string() + ": cannot read";
    return false;
  }
  *bytes = s.str();
  return true;
}

bool LoadPrivateKey(const fs::path& path, RoleKeySet* role, std::string* error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = path.string() + ": cannot read: " + std::strerror(errno);
    return false;
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *error = path.string() + ": a private key that other users can read or write; make it mode 0600";
    return false;
  }
  std::string pem, reason;
  if (!ReadSmallFile(path, &pem, error)) return false;
  std::shared_ptr<tess::tuf::Signer> signer = tess::tuf::LoadOpenSslSigner(pem, reason);
  std::fill(pem.begin(), pem.end(), '\0');
  if (!signer) {
    *error = path.string() + ": " + reason;
    return false;
  }
  role->keys.push_back(signer->PublicKeyObject());
  role->signers.push_back(std::move(signer));
  return true;
}

bool LoadPublicKey(const fs::path& path, const tess::tuf::SignatureCheck& crypto, RoleKeySet* role,
                   std::string* error) {
  std::string text, reason;
  if (!ReadSmallFile(path, &text, error)) return false;
  Json value;
  if (!tess::tuf::ReadJson(text, value, reason)) {
    *error = path.string() + ": not JSON: " + reason;
    return false;
  }
  if (!value.is_object() || !value.contains("key") || !value["key"].is_object() || !value.contains("keyid") ||
      !value["keyid"].is_string()) {
    *error = path.string() + ": not a public key file (\"keyid\" and \"key\" expected)";
    return false;
  }
  const auto id = tess::tuf::ComputeKeyId(value["key"], crypto);
  if (!id || *id != value["keyid"].get<std::string>()) {
    *error = path.string() + ": the key id is not the key's";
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
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
      *error = path + ": exists; it is not replaced";
      return false;
    }
  }
  tess::tuf::KeyKind kind = tess::tuf::KeyKind::kEcdsaP256;
  int bits = 2048;
  if (type == NewKeyType::kEd25519) kind = tess::tuf::KeyKind::kEd25519;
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
  if (!id) {
    *error = "the key could not be made";
    return false;
  }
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
  const fs::path rolesPath = fs::path(dir) / "roles.json";
  std::string text, reason;
  if (!ReadSmallFile(rolesPath, &text, error)) return false;
  keys->files.push_back(rolesPath.string());
  Json value;
  if (!tess::tuf::ReadJson(text, value, reason)) {
    *error = rolesPath.string() + ": not JSON: " + reason;
    return false;
  }
  const auto fail = [&](const std::string& what) {
    *error = rolesPath.string() + ": " + what;
    return false;
  };
  if (!value.is_object()) return fail("not an object of roles");
  for (const auto& [name, entry] : value.items()) {
    if (std::find(std::begin(kRoleNames), std::end(kRoleNames), name) == std::end(kRoleNames)) {
      return fail("unknown role \"" + name + "\" (root, targets, snapshot and timestamp are signed here)");
    }
  }
  for (const char* name : kRoleNames) {
    if (!value.contains(name)) return fail(std::string(name) + ": missing");
    const Json& entry = value[name];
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
      const fs::path path = fs::path(dir) / fileName;
      keys->files.push_back(path.string());
      bool ok = false;
      if (EndsWith(fileName, ".pub.json")) {
        ok = LoadPublicKey(path, crypto, &role, error);
      } else if (EndsWith(fileName, ".key")) {
        ok = LoadPrivateKey(path, &role, error);
      } else {
        return fail(std::string(name) + ": " + fileName + " is neither a .key nor a .pub.json file");
      }
      if (!ok) return false;
      if (!ids.insert(tess::tuf::ComputeKeyId(role.keys.back(), crypto).value_or("")).second) {
        return fail(std::string(name) + ": the key of " + fileName + " is listed twice");
      }
    }
    if (role.threshold < 1 || role.threshold > role.keys.size()) {
      return fail(std::string(name) + ": threshold " + std::to_string(role.threshold) + " is not between 1 and its " +
                  std::to_string(role.keys.size()) + " keys");
    }
    keys->roles[name] = std::move(role);
  }
  return true;
}

}  // namespace nqpack
