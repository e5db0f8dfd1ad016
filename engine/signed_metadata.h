// The update's signed metadata: with a trusted root (trusted_root.h), the
// client refreshes the root chain, timestamp, snapshot and targets from the
// update server before anything else is fetched, keeps what it accepted in
// the install folder's "metadata" folder, and from then on says for every
// file the engine fetches whether it is a target, with which length and
// SHA-256. Without a trusted root, on an install that never verified signed
// metadata, it is inactive and files are judged as before, by the CRC-32 and
// size their lines give.
//
// Never back to unsigned: once the metadata folder holds a root that only
// administrators could have put there (admin_only_file.h), the install has
// verified signed metadata, and a missing or unusable trusted root refuses
// the update instead.
//
// Re-anchoring: the folder's "roots" folder keeps every root this install
// has trusted (the trusted root it started from and each version of the
// chain, by SHA-256, in any chain it followed). The chain goes on from the
// stored root while the trusted root is the stored root or one of the kept
// roots. A trusted root that is newer than the stored root, or that this
// install never trusted (an administrator's new root after a key
// compromise, whatever its version), starts the chain again from itself:
// the stored timestamp, snapshot and targets are dropped and verified anew.
// An older root that was kept never starts it again, so a policy that goes
// back to a superseded root does not roll trust back.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "file_fetch.h"
#include "step_result.h"

namespace tess::tuf {
class TufClient;
}

namespace tess::engine {

// A file that the verified metadata lists.
struct VouchedFile {
  std::string path;       // relative to the server's base: "PACK/tsman.ui"
  std::string fetchPath;  // the same, or its hash-prefixed name with consistent snapshots
  unsigned long long length = 0;
  std::string sha256;     // lower-case hex
};

class SignedMetadata {
 public:
  SignedMetadata();
  ~SignedMetadata();
  SignedMetadata(const SignedMetadata&) = delete;
  SignedMetadata& operator=(const SignedMetadata&) = delete;

  // Forgets the last call's metadata.
  void Reset();

  // Reads the trusted root and refreshes the metadata from `source`'s
  // "<base>/metadata/", keeping it under "<installDir>\metadata".
  //   no trusted root and no stored root: "[QTESS] no trusted root: files
  //     are checked by CRC-32 only", success, inactive;
  //   no trusted root but a stored root: "[QTESS] metadata: root TrustRoot
  //     policy is missing, but <folder> holds verified metadata: not checking
  //     by CRC-32 only", STR_105;
  //   an unusable TrustRoot value (trusted_root.h): "[QTESS] metadata: root
  //     <reason>", STR_105;
  //   re-anchored (see above): "[QTESS] trusted root <source> (version N) is
  //     newer than the stored root (version M): trust starts again from it"
  //     or "... is not in the chain of the stored root (version M): ...",
  //     then as verified;
  //   verified: "[QTESS] verified metadata: root <version>, timestamp
  //     <version>, snapshot <version>, targets <version>", success, active;
  //   a file that cannot be fetched: "[QTESS] metadata: <role> <reason>",
  //     STR_107;
  //   one that fails verification (signature, threshold, expiry, rollback,
  //     length, hash), or a named trusted root that cannot be read or
  //     verified: the same line form, STR_105.
  StepResult Refresh(const FetchSource& source, const std::string& installDir);

  // Refreshed with a trusted root: every fetched file must be a target.
  bool active() const { return client_ != nullptr; }

  // The target that the metadata lists for `path` (relative to the server's
  // base, "PACK/tsman.ui"); nothing with the debug line "[QTESS] <path>: not
  // vouched for (<reason>)" (or a delegated role's "[QTESS] metadata: ..."
  // line) when none does. Only while active.
  std::optional<VouchedFile> Vouched(const std::string& path);

  // Checks the file at `localPath` against `file`'s length and SHA-256,
  // reading it in pieces; on a difference writes "[QTESS] <path>: not
  // vouched for (<reason>)" and returns false.
  bool Matches(const VouchedFile& file, const std::string& localPath) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  tess::tuf::TufClient* client_ = nullptr;
};

// The update step: ctx.metadata.Refresh over the update server (and its
// mirrors) for ctx's install folder.
struct StepContext;
StepResult RefreshSignedMetadata(StepContext& ctx);

}  // namespace tess::engine
