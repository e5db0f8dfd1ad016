#include "signed_metadata.h"

#include <windows.h>

#include <ctime>
#include <string>

#include "admin_only_file.h"
#include "cng_signature_check.h"
#include "debug_output.h"
#include "metadata_folder.h"
#include "metadata_transfer.h"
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

void MetadataLine(const tess::tuf::MetadataFailure& failure) { tess::DebugLine("[QTESS] " + failure.Line()); }

StepResult FailureOf(const tess::tuf::MetadataFailure& failure) {
  MetadataLine(failure);
  if (failure.kind == tess::tuf::MetadataFailure::Kind::kFetch)
    return StepResult::Failure(kDownloadErrorMessage, "the signed metadata could not be fetched");
  return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata failed verification");
}

}  // namespace

struct SignedMetadata::Parts {
  Parts(const FetchSource& source, const std::string& folder) : transfer(source), store(folder) {}
  tess::tuf::CngSignatureCheck crypto;
  SystemClock clock;
  MetadataTransfer transfer;
  MetadataFolder store;
  std::unique_ptr<tess::tuf::TufClient> client;
};

SignedMetadata::SignedMetadata() = default;
SignedMetadata::~SignedMetadata() = default;

void SignedMetadata::Reset() {
  client_ = nullptr;
  parts_.reset();
}

StepResult SignedMetadata::Refresh(const FetchSource& source, const std::string& installDir) {
  Reset();
  const TrustedRoot root = ReadTrustedRoot();
  if (root.status == TrustedRoot::Status::kNone) {
    tess::DebugLine("[QTESS] no trusted root: files are checked by CRC-32 only");
    return StepResult::Success();
  }
  if (root.status == TrustedRoot::Status::kUnreadable)
    return FailureOf({tess::tuf::MetadataFailure::Kind::kVerify, "root", root.reason});

  const std::string folder = installDir + "\\metadata";
  parts_ = std::make_unique<Parts>(source, folder);
  // The chain starts from the stored root once there is one; the configured
  // root starts it the first time, and whenever others than administrators
  // could have changed what is stored (a root planted there would decide
  // what is trusted).
  bool fromStore = parts_->store.Load("root").has_value();
  if (fromStore) {
    std::string others = WhoElseMayWrite(folder);
    if (others.empty()) others = WhoElseMayWrite(folder + "\\root.json");
    if (!others.empty()) {
      tess::DebugLine("[QTESS] stored metadata " + others + ": starting from the trusted root");
      fromStore = false;
    }
  }
  if (!fromStore) {
    if (auto failure = tess::tuf::TufClient::InstallTrustedRoot(parts_->store, parts_->crypto, root.bytes)) {
      parts_.reset();
      return FailureOf(*failure);
    }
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
