// The signing commands of the Linux build, through OpenSSL.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "openssl_signature_check.h"
#include "signed_metadata.h"
#include "signing_commands.h"
#include "signing_keys.h"

namespace nqpack {
namespace {

namespace fs = std::filesystem;

// Prints the message to standard error after "nqpack: " and returns exit code 1, so each command
// can end a failed step with `return Fail(error);`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "nqpack: %s\n", message.c_str());
  return 1;
}

// Copies every --expires ROLE=DAYS pair into the policy's day count for that role and also records
// the role name in `named`; roles not given keep whatever the policy holds by default.
ExpiryPolicy Expiry(const Options& options) {
  ExpiryPolicy policy;
  for (const auto& [role, days] : options.expires) {
    policy.days[role] = days;
    policy.named.insert(role);
  }
  return policy;
}

// Keys kept inside the served tree would be served to anyone, and a publish
// replaces the whole tree: neither is allowed.
bool OutsideTree(const KeySet& keys, const fs::path& tree, std::string* error) {
  std::error_code ec;
  // weakly_canonical resolves the part of each path that exists, so a key reached through "./",
  // ".." or a link is compared by the place it really lies.
  const fs::path root = fs::weakly_canonical(fs::absolute(tree, ec), ec);
  for (const std::string& file : keys.files) {
    const fs::path path = fs::weakly_canonical(fs::absolute(file, ec), ec);
    // lexically_relative gives a path starting with ".." for a file outside the tree and an empty
    // path when none can be formed; e.g. tree /srv/out with key /srv/out/keys/a.key gives
    // "keys/a.key" and is refused, while /srv/keys/a.key gives "../keys/a.key" and passes.
    const fs::path inside = path.lexically_relative(root);
    if (!inside.empty() && *inside.begin() != "..") {
      *error = file + ": a key file inside the published tree " + tree.string() + "; keep keys outside it";
      return false;
    }
  }
  return true;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

void Print(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
}

// resign and rotate-root: the metadata of a published tree, in place.
int RenewInPlace(const Options& options, bool rotate) {
  const auto crypto = tess::tuf::NewOpenSslSignatureCheck();
  KeySet keys, newKeys;
  std::string error;
  if (!LoadKeySet(options.keys_dir, *crypto, &keys, &error)) return Fail(error);
  if (rotate && !LoadKeySet(options.new_keys_dir, *crypto, &newKeys, &error)) return Fail(error);
  const fs::path tree(options.operands[0]);
  // newKeys stays empty unless rotating, and with no files listed its check passes at once.
  if (!OutsideTree(keys, tree, &error) || !OutsideTree(newKeys, tree, &error)) return Fail(error);
  std::error_code ec;
  // A published tree is recognised by its PACK/tsman.ui; without it the command stops before any
  // metadata is read or written.
  if (!fs::is_regular_file(tree / "PACK" / "tsman.ui", ec)) {
    return Fail(tree.string() + ": not a published tree (no PACK/tsman.ui)");
  }
  MetadataRequest request;
  // The previous and output metadata folders are the same, so the metadata is read from and
  // rewritten into the tree in place.
  request.previousDir = request.outputDir = (tree / "metadata").string();
  request.keys = &keys;
  request.newKeys = rotate ? &newKeys : nullptr;
  request.expiry = Expiry(options);
  request.now = Now();
  // Set only by resign and rotate-root; the publish path below leaves it at its default.
  request.requirePublished = true;
  std::vector<std::string> notes;
  if (!WriteSignedMetadata(request, *crypto, &notes, &error)) return Fail(error);
  Print(notes);
  return 0;
}

}  // namespace

int RunKeygen(const Options& options) {
  // Any key_type other than "ed25519" or "rsa" becomes ECDSA; the argument tests show that keygen
  // without --type, or with another value, is refused before this point.
  const NewKeyType type = options.key_type == "ed25519" ? NewKeyType::kEd25519
                          : options.key_type == "rsa"   ? NewKeyType::kRsa
                                                        : NewKeyType::kEcdsa;
  std::string keyid, error;
  // operands[0] is the stem OUT; MakeKeyPair writes OUT.key and OUT.pub.json and fills `keyid`.
  if (!MakeKeyPair(type, options.operands[0], &keyid, &error)) return Fail(error);
  std::printf("made %s key %s: %s.key (private), %s.pub.json\n", options.key_type.c_str(), keyid.c_str(),
              options.operands[0].c_str(), options.operands[0].c_str());
  return 0;
}

int RunResign(const Options& options) { return RenewInPlace(options, false); }

int RunRotateRoot(const Options& options) { return RenewInPlace(options, true); }

bool PrepareSignedPublish(const Options& options, PublishOptions* publish, std::string* error) {
  // The check and the keys are held by shared_ptr because the lambda below captures them and runs
  // later, after this function has returned.
  auto crypto = std::shared_ptr<tess::tuf::SignatureCheck>(tess::tuf::NewOpenSslSignatureCheck());
  auto keys = std::make_shared<KeySet>();
  if (!LoadKeySet(options.keys_dir, *crypto, keys.get(), error)) return false;
  // operands[1] is the publish output folder, which must not hold any key file that was read.
  if (!OutsideTree(*keys, options.operands[1], error)) return false;
  const ExpiryPolicy expiry = Expiry(options);
  // Runs later with the staged tree and the output folder: previous metadata is read from the
  // current output, and new metadata is written into staging beside the staged files.
  publish->completeTree = [crypto, keys, expiry](const std::string& staging, const std::string& out,
                                                 std::vector<std::string>* notes, std::string* failure) {
    std::error_code ec;
    // A staged metadata/ folder would share its name with the folder the signed metadata is
    // written to, so the publish is refused.
    if (fs::exists(fs::path(staging) / "metadata", ec)) {
      *failure = "the tree has a folder metadata/ of its own (an [ENGINE] server folder); signed metadata needs "
                 "that name";
      return false;
    }
    MetadataRequest request;
    request.previousDir = (fs::path(out) / "metadata").string();
    request.outputDir = (fs::path(staging) / "metadata").string();
    request.keys = keys.get();
    std::map<std::string, tess::tuf::TargetFile> targets;
    // The targets are the files of the staged tree, collected before any metadata is signed.
    if (!TargetsOfTree(staging, *crypto, &targets, failure)) return false;
    request.targets = std::move(targets);
    request.expiry = expiry;
    request.now = Now();
    return WriteSignedMetadata(request, *crypto, notes, failure);
  };
  return true;
}

}  // namespace nqpack
