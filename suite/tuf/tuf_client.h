// The update client's order of checks over signed metadata: the root chain,
// then timestamp, snapshot and targets, then a search of the delegations for
// one target path. Each step verifies signatures against the trusted root
// (or the delegating role), versions against what is trusted, expiry against
// one time taken at the start, and lengths against bounds, and keeps what it
// accepted in the store. No Windows API: builds and runs natively.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "client_interfaces.h"
#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

// A role name (or a target path) as one file name, in a URL or on disk:
// every byte but letters, digits, '_', '-' and a '.' after the first byte
// written as %XX, so that no name holds a '/' or is "." or "..".
std::string EncodedName(const std::string& text);

// A role name as the name of its metadata file in a URL, before ".json":
// every byte but letters, digits, '_', '.', '-' and '~' written as %XX (the
// quoting of the reference client and of repositories' file names). Always
// followed by ".json", so that no file name is "." or "..".
std::string UrlQuotedName(const std::string& role);

// Bounds on what the client fetches and searches.
struct ClientLimits {
  std::uint64_t root_bytes = 512 * 1024;
  std::uint64_t timestamp_bytes = 16 * 1024;
  // When the timestamp or the snapshot does not give the length.
  std::uint64_t snapshot_bytes = 4 * 1024 * 1024;
  std::uint64_t targets_bytes = 16 * 1024 * 1024;
  int max_root_steps = 32;       // new root versions taken in one refresh
  int max_delegated_roles = 32;  // roles visited in one target search
  // Whether a found target must list a SHA-256 (a caller that keeps only
  // that hash of a target); otherwise any hash that listed_hashes.h
  // computes will do.
  bool sha256_required = true;
};

// Why a refresh (or a delegated role during a search) failed.
struct MetadataFailure {
  enum class Kind {
    kFetch,   // the file could not be fetched, or could not be kept once verified: "cannot be saved (<why>)"
    kVerify,  // it was fetched but failed a check (form, signature, version, expiry, length, hash)
  };
  Kind kind = Kind::kVerify;
  std::string role;
  std::string reason;
  // "metadata: <role> <reason>"
  std::string Line() const { return "metadata: " + role + " " + reason; }
};

struct TargetLookup {
  enum class Outcome { kFound, kNotVouchedFor, kMetadataFailed };
  Outcome outcome = Outcome::kNotVouchedFor;
  std::string path;
  // kFound: length and hashes (a "sha256" among them when
  // ClientLimits::sha256_required, else at least one ListsKnownHash takes).
  TargetFile target;
  std::string role;       // kFound: the role that listed it
  std::string reason;     // kNotVouchedFor
  MetadataFailure failure;  // kMetadataFailed
  // "<path>: not vouched for (<reason>)" or the failure's line; empty when found.
  std::string Line() const;
};

class TufClient {
 public:
  TufClient(MetadataFetcher& fetcher, MetadataStore& store, const Clock& clock, const SignatureCheck& crypto,
            ClientLimits limits = {});

  // Makes `root_bytes` the trusted root: it must be a well-formed root signed
  // by its own threshold. Replaces what the store held (all of it).
  static std::optional<MetadataFailure> InstallTrustedRoot(MetadataStore& store, const SignatureCheck& crypto,
                                                           const std::string& root_bytes);

  // The root chain, timestamp, snapshot and top-level targets, in that order.
  // Nothing on success; the first failure otherwise (what was accepted
  // before it stays in the store).
  std::optional<MetadataFailure> Refresh();

  // After a successful Refresh: which role vouches for `path`, searching the
  // delegations in order. Each delegated role is loaded and verified once
  // per refresh for each role that delegates to it (the delegator's keys
  // decide), however many paths are looked up; a failure is kept the same.
  TargetLookup Lookup(const std::string& path);

  // The name under which a found target is fetched, relative to the targets'
  // base: the path itself, or with consistent snapshots "dir/HASH.name"
  // (its SHA-256, or its SHA-512 when it lists no SHA-256).
  std::string TargetFileName(const std::string& path, const TargetFile& target) const;

  const Root& root() const { return root_; }
  const Timestamp& timestamp() const { return timestamp_; }
  const Snapshot& snapshot() const { return snapshot_; }
  // The verified top-level targets metadata, under "targets" (delegated
  // roles are loaded as a search reaches them).
  const std::map<std::string, Targets>& targets() const { return targets_; }

 private:
  std::optional<MetadataFailure> UpdateRoot();
  std::optional<MetadataFailure> UpdateTimestamp();
  std::optional<MetadataFailure> UpdateSnapshot();
  // Loads `role` (the kept copy when it is the version the snapshot lists,
  // else fetched and kept), verified with `keys` and `role_keys`, into `out`.
  std::optional<MetadataFailure> LoadTargets(const std::string& role, const std::map<std::string, PublicKey>& keys,
                                             const RoleKeys& role_keys, Targets& out);
  // A delegated role as the loaded `delegator` delegates it: loaded at its
  // first visit in this refresh, then taken from delegated_.
  struct DelegatedLoad {
    std::optional<MetadataFailure> failure;
    Targets targets;
  };
  const DelegatedLoad& LoadDelegated(const Targets& delegator, const std::string& role);
  // Fetches `name` for `role` with `bound`; on success the bytes.
  std::optional<MetadataFailure> FetchFile(const std::string& role, const std::string& name,
                                           std::uint64_t bound, std::string& bytes);
  // Length and hashes of `bytes` against what the snapshot or timestamp said.
  std::optional<std::string> CheckAgainstMeta(const std::string& bytes, const MetaFile& meta) const;
  bool Expired(const Common& metadata) const { return now_ >= metadata.expires; }

  MetadataFetcher& fetcher_;
  MetadataStore& store_;
  const Clock& clock_;
  const SignatureCheck& crypto_;
  ClientLimits limits_;
  std::int64_t now_ = 0;
  bool refreshed_ = false;
  Root root_;
  Timestamp timestamp_;
  Snapshot snapshot_;
  std::map<std::string, Targets> targets_;
  // By (the delegator's loaded metadata, in targets_ or in delegated_ itself,
  // whose entries never move; delegated role), for this refresh. A role
  // reached through another delegator is verified again with that one's keys.
  std::map<std::pair<const Targets*, std::string>, DelegatedLoad> delegated_;
};

}  // namespace tess::tuf
