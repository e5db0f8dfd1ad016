#include "signed_metadata.h"

#include <windows.h>

#include <ctime>
#include <string>

#include "admin_only_file.h"
#include "cng_signature_check.h"
#include "debug_output.h"
#include "metadata_folder.h"
#include "metadata.h"
#include "metadata_transfer.h"
#include "policy_values.h"
#include "role_verification.h"
#include "scoped_handle.h"
#include "step_context.h"
#include "target_check.h"
#include "trusted_root.h"
#include "tuf_client.h"

namespace tess::engine {

namespace {

class SystemClock final : public tess::tuf::Clock {
 public:
  std::int64_t NowUtcSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

// Where the metadata folder keeps every root this install has trusted.
constexpr char kKeptRootsFolder[] = "roots";

void MetadataLine(const tess::tuf::MetadataFailure& failure) { tess::DebugLine("[QTESS] " + failure.Line()); }

StepResult FailureOf(const tess::tuf::MetadataFailure& failure) {
  MetadataLine(failure);
  if (failure.kind == tess::tuf::MetadataFailure::Kind::kFetch)
    return StepResult::Failure(kDownloadErrorMessage, "the signed metadata could not be fetched");
  return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata failed verification");
}

StepResult RootRefused(const std::string& reason) {
  return FailureOf({tess::tuf::MetadataFailure::Kind::kVerify, "root", reason});
}

// The version of a root that is well formed and signed by its own threshold;
// nothing (with `reason`) otherwise.
std::optional<std::uint64_t> RootVersion(const std::string& bytes, const tess::tuf::SignatureCheck& crypto,
                                         std::string& reason) {
  tess::tuf::Envelope envelope;
  tess::tuf::Root root;
  if (!tess::tuf::ReadRoot(bytes, crypto, envelope, root, reason) ||
      !tess::tuf::ThresholdMet(envelope, root.keys, root.roles.at("root"), crypto, reason))
    return std::nullopt;
  return root.version;
}

// The metadata folder's store, which also keeps every root handed to it
// (the trusted root it started from, each new version of the chain) in a
// store of their own, by SHA-256: the roots this install has trusted.
class RootKeepingStore final : public tess::tuf::MetadataStore {
 public:
  RootKeepingStore(tess::tuf::MetadataStore& store, tess::tuf::MetadataStore& kept,
                   const tess::tuf::SignatureCheck& crypto)
      : store_(store), kept_(kept), crypto_(crypto) {}

  std::optional<std::string> Load(const std::string& role) override { return store_.Load(role); }
  bool Save(const std::string& role, std::string_view bytes) override {
    if (role == "root") Keep(std::string(bytes));
    return store_.Save(role, bytes);
  }
  void Remove(const std::string& role) override { store_.Remove(role); }
  std::string SaveFailure() const override { return store_.SaveFailure(); }

  // A root kept earlier has exactly these bytes.
  bool Kept(const std::string& root) {
    const auto kept = kept_.Load(tess::tuf::Sha256Hex(root, crypto_));
    return kept && *kept == root;
  }
  // Keeping is best effort: a root that could not be kept is one that a
  // later TrustRoot holding it re-anchors to, verifying forward again.
  void Keep(const std::string& root) {
    if (!Kept(root)) kept_.Save(tess::tuf::Sha256Hex(root, crypto_), root);
  }

 private:
  tess::tuf::MetadataStore& store_;
  tess::tuf::MetadataStore& kept_;
  const tess::tuf::SignatureCheck& crypto_;
};

}  // namespace

struct SignedMetadata::Parts {
  Parts(const FetchSource& source, const std::string& folder)
      : transfer(source), files(folder), keptRoots(folder + "\\" + kKeptRootsFolder), store(files, keptRoots, crypto) {}
  tess::tuf::CngSignatureCheck crypto;
  SystemClock clock;
  MetadataTransfer transfer;
  MetadataFolder files;
  MetadataFolder keptRoots;
  RootKeepingStore store;
  std::unique_ptr<tess::tuf::TufClient> client;
};

SignedMetadata::SignedMetadata() = default;
SignedMetadata::~SignedMetadata() = default;

void SignedMetadata::Reset() {
  client_ = nullptr;
  parts_.reset();
}

namespace {

// The stored root, when there is one that only administrators could have
// put there (the metadata folder, its root and its kept roots): the mark
// that this install has verified signed metadata.
std::optional<std::string> AdministratorsStoredRoot(tess::tuf::MetadataStore& store, const std::string& folder) {
  std::optional<std::string> stored = store.Load("root");
  if (!stored) return std::nullopt;
  std::string others = WhoElseMayWrite(folder);
  if (others.empty()) others = WhoElseMayWrite(folder + "\\root.json");
  const std::string kept = folder + "\\" + kKeptRootsFolder;
  if (others.empty() && GetFileAttributesA(kept.c_str()) != INVALID_FILE_ATTRIBUTES) others = WhoElseMayWrite(kept);
  if (others.empty()) return stored;
  tess::DebugLine("[QTESS] stored metadata " + others + ": starting from the trusted root");
  return std::nullopt;
}

}  // namespace

StepResult SignedMetadata::Refresh(const FetchSource& source, const std::string& installDir) {
  Reset();
  const std::string folder = installDir + "\\metadata";
  parts_ = std::make_unique<Parts>(source, folder);
  const std::optional<std::string> stored = AdministratorsStoredRoot(parts_->store, folder);
  const TrustedRoot root = ReadTrustedRoot();
  // Once signed metadata was verified here, nothing but a trusted root goes
  // on: a missing or unusable TrustRoot refuses, never CRC-32 only.
  if (root.status == TrustedRoot::Status::kNone) {
    if (stored) {
      parts_.reset();
      return RootRefused(std::string(tess::kTrustRootPolicy) + " policy is missing, but " + folder +
                         " holds verified metadata: not checking by CRC-32 only");
    }
    parts_.reset();
    tess::DebugLine("[QTESS] no trusted root: files are checked by CRC-32 only");
    return StepResult::Success();
  }
  if (root.status == TrustedRoot::Status::kUnusable) {
    parts_.reset();
    return RootRefused(root.reason);
  }
  std::string reason;
  const std::optional<std::uint64_t> version = RootVersion(root.bytes, parts_->crypto, reason);
  if (!version) {
    parts_.reset();
    return RootRefused(root.source + " " + reason);
  }

  // The chain goes on from the stored root while the trusted root is part
  // of it; an administrator's root that is newer, or that this install
  // never trusted (a new chain after a key compromise), starts it again.
  bool anchor = !stored;
  if (stored && *stored != root.bytes) {
    std::string storedReason;
    const std::optional<std::uint64_t> storedVersion = RootVersion(*stored, parts_->crypto, storedReason);
    const std::string was = storedVersion ? "version " + std::to_string(*storedVersion) : storedReason;
    if (!storedVersion || *version > *storedVersion) {
      tess::DebugLine("[QTESS] trusted root " + root.source + " (version " + std::to_string(*version) +
                      ") is newer than the stored root (" + was + "): trust starts again from it");
      anchor = true;
    } else if (!parts_->store.Kept(root.bytes)) {
      tess::DebugLine("[QTESS] trusted root " + root.source + " (version " + std::to_string(*version) +
                      ") is not in the chain of the stored root (" + was + "): trust starts again from it");
      anchor = true;
    }
  }
  if (anchor) {
    if (auto failure = tess::tuf::TufClient::InstallTrustedRoot(parts_->store, parts_->crypto, root.bytes)) {
      parts_.reset();
      return FailureOf(*failure);
    }
  } else {
    // Installs that stored a root before roots were kept keep it now.
    parts_->store.Keep(*stored);
  }
  parts_->client =
      std::make_unique<tess::tuf::TufClient>(parts_->transfer, parts_->store, parts_->clock, parts_->crypto);
  if (auto failure = parts_->client->Refresh()) {
    parts_.reset();
    return FailureOf(*failure);
  }
  client_ = parts_->client.get();
  const auto targets = client_->targets().find("targets");
  tess::DebugLine("[QTESS] verified metadata: root " + std::to_string(client_->root().version) + ", timestamp " +
                  std::to_string(client_->timestamp().version) + ", snapshot " +
                  std::to_string(client_->snapshot().version) + ", targets " +
                  (targets != client_->targets().end() ? std::to_string(targets->second.version) : "-"));
  return StepResult::Success();
}

std::optional<VouchedFile> SignedMetadata::Vouched(const std::string& path) {
  const tess::tuf::TargetLookup lookup = client_->Lookup(path);
  if (lookup.outcome != tess::tuf::TargetLookup::Outcome::kFound) {
    tess::DebugLine("[QTESS] " + lookup.Line());
    return std::nullopt;
  }
  VouchedFile file;
  file.path = path;
  file.fetchPath = client_->TargetFileName(path, lookup.target);
  file.length = lookup.target.length;
  file.sha256 = lookup.target.hashes.at("sha256");  // a found target always has one
  return file;
}

bool SignedMetadata::Matches(const VouchedFile& vouched, const std::string& localPath) const {
  tess::tuf::TargetFile target;
  target.length = vouched.length;
  target.hashes["sha256"] = vouched.sha256;
  tess::tuf::TargetCheck check(target, parts_->crypto);
  tess::ScopedFile file(CreateFileA(localPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  std::optional<std::string> reason;
  if (!file.valid()) {
    reason = "the fetched file cannot be read";
  } else {
    std::string buffer(64 * 1024, '\0');
    DWORD read = 0;
    bool within = true;
    while (within && ReadFile(file.get(), &buffer[0], static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0)
      within = check.Add(buffer.data(), read);
    reason = check.Finish();
  }
  if (!reason) return true;
  tess::DebugLine("[QTESS] " + vouched.path + ": not vouched for (" + *reason + ")");
  return false;
}

StepResult RefreshSignedMetadata(StepContext& ctx) {
  return ctx.metadata.Refresh(ctx.sourceServer, ctx.folders.install);
}

}  // namespace tess::engine
