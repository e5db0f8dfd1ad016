/*
 * Runs a metadata refresh as a fixed series of stages, each fetching one signed role, checking it
 * against what the stage before accepted, and saving it before the next stage runs. Refresh clears
 * the per-refresh caches and takes one clock reading into now_. UpdateRoot then walks the root
 * chain, and UpdateTimestamp and UpdateSnapshot each compare against the copy kept in the store.
 * LoadTargets reads the top-level targets. Lookup works only after a refresh has set refreshed_;
 * it searches delegations depth first and loads each delegated role through LoadDelegated, which
 * caches the result for the rest of the refresh. FetchFile and CheckAgainstMeta bound sizes and
 * compare lengths and hashes for every stage.
 */
#include "tuf_client.h"

#include <algorithm>
#include <vector>

#include "listed_hashes.h"
#include "path_pattern.h"
#include "role_verification.h"

namespace tess::tuf {
namespace {

// Checks on fetched or stored bytes report through this kVerify builder; fetch errors build kFetch
// failures directly.
MetadataFailure Verify(const std::string& role, const std::string& reason) {
  return {MetadataFailure::Kind::kVerify, role, reason};
}

// A verified file the store could not keep: the refresh fails, since what
// is trusted next time must be what was accepted now.
MetadataFailure NotSaved(const MetadataStore& store, const std::string& role) {
  const std::string why = store.SaveFailure();
  // The store's reason is appended only when it gives one: with why = "x" the reason is "cannot be
  // saved (x)", and with an empty why it is just "cannot be saved".
  return {MetadataFailure::Kind::kFetch, role, "cannot be saved" + (why.empty() ? "" : " (" + why + ")")};
}

// The expires time is formatted in UTC, so the message does not depend on the local zone.
std::string Expiry(const Common& metadata) { return "expired at " + FormatUtcTime(metadata.expires); }

// A set rather than the listed vector, so the comparison ignores order and repeated key IDs; at()
// throws std::out_of_range when the root has no such role.
std::set<std::string> KeyIdSet(const Root& root, const char* role) {
  const auto& ids = root.roles.at(role).keyids;
  return {ids.begin(), ids.end()};
}

}  // namespace

namespace {

// ASCII ranges only, so the result does not depend on the C locale as isalnum would.
bool IsLetterOrDigit(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// `text` with every byte that `plain(byte, is_first)` does not keep written
// as %XX (upper-case hex).
template <typename Plain>
std::string PercentEncoded(const std::string& text, Plain plain) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // is_first is true only for byte 0, so a rule can treat a leading byte differently.
    if (plain(c, i == 0)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one: '/' (0x2F) becomes "%2F".
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string EncodedName(const std::string& text) {
  return PercentEncoded(text, [](unsigned char c, bool first) {
    // A '.' is kept only after the first byte, so no result begins with a dot: "." becomes "%2E"
    // and ".." becomes "%2E.".
    return IsLetterOrDigit(c) || c == '_' || c == '-' || (c == '.' && !first);
  });
}

std::string UrlQuotedName(const std::string& role) {
  // Here '.' and '~' pass anywhere, so "a/b" becomes "a%2Fb" but ".." stays as it is; the caller
  // appends ".json".
  return PercentEncoded(role, [](unsigned char c, bool) {
    return IsLetterOrDigit(c) || c == '_' || c == '.' || c == '-' || c == '~';
  });
}

std::string TargetLookup::Line() const {
  switch (outcome) {
    case Outcome::kFound:
      return {};
    case Outcome::kNotVouchedFor:
      return path + ": not vouched for (" + reason + ")";
    case Outcome::kMetadataFailed:
      return failure.Line();
  }
  // Reached only when outcome holds a value outside the three enumerators that the switch handles.
  return {};
}

TufClient::TufClient(MetadataFetcher& fetcher, MetadataStore& store, const Clock& clock,
                     const SignatureCheck& crypto, ClientLimits limits)
    : fetcher_(fetcher), store_(store), clock_(clock), crypto_(crypto), limits_(limits) {}

// No clock is passed, so this method compares no expiry itself; the root is judged by its form and
// its own threshold.
std::optional<MetadataFailure> TufClient::InstallTrustedRoot(MetadataStore& store, const SignatureCheck& crypto,
                                                            const std::string& root_bytes) {
  Envelope envelope;
  Root root;
  std::string reason;
  if (!ReadRoot(root_bytes, crypto, envelope, root, reason) ||
      !ThresholdMet(envelope, root.keys, root.roles.at("root"), crypto, reason)) {
    return Verify("root", reason);
  }
  // The root first: when it cannot be kept, what was stored stays as it was.
  if (!store.Save("root", root_bytes)) return NotSaved(store, "root");
  // Timestamp, snapshot and targets signed under an earlier root are dropped, so the next refresh
  // fetches them again under this root's keys.
  for (const char* role : {"timestamp", "snapshot", "targets"}) store.Remove(role);
  return std::nullopt;
}

std::optional<MetadataFailure> TufClient::FetchFile(const std::string& role, const std::string& name,
                                                    std::uint64_t bound, std::string& bytes) {
  // The bound goes to the fetcher and is checked again on kOk, so a fetcher that returns more than
  // was asked still fails. kTooLarge and an oversize kOk both fall through to the single length
  // failure at the end, which is reported as kVerify.
  FetchResult result = fetcher_.Fetch(name, bound);
  switch (result.status) {
    case FetchResult::Status::kOk:
      if (result.bytes.size() > bound) break;
      bytes = std::move(result.bytes);
      return std::nullopt;
    case FetchResult::Status::kNotFound:
      return MetadataFailure{MetadataFailure::Kind::kFetch, role, name + " is not on the server"};
    case FetchResult::Status::kTooLarge:
      break;
    case FetchResult::Status::kFailed:
      return MetadataFailure{MetadataFailure::Kind::kFetch, role, name + " could not be fetched: " + result.reason};
  }
  return Verify(role, name + " is longer than " + std::to_string(bound) + " bytes");
}

std::optional<std::string> TufClient::CheckAgainstMeta(const std::string& bytes, const MetaFile& meta) const {
  // A listed length must match exactly, and an unlisted one is not checked: 1000 bytes against a
  // listed 999 gives "is 1000 bytes, not the 999 listed".
  if (meta.length && bytes.size() != *meta.length) {
    return "is " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(*meta.length) + " listed";
  }
  // Hashes are optional here; when listed, they are held to the rule for
  // targets.
  if (meta.hashes.empty()) return std::nullopt;
  // All bytes go in with one Add; Finish's result is returned as it is.
  ListedHashes hashes(meta.hashes, crypto_);
  hashes.Add(bytes.data(), bytes.size());
  return hashes.Finish();
}

std::optional<MetadataFailure> TufClient::Refresh() {
  // refreshed_ is cleared first, so after a failed refresh Lookup refuses. delegated_ and targets_
  // are cleared because they hold the previous refresh's metadata, and delegated_ is keyed by
  // pointers into that metadata.
  refreshed_ = false;
  delegated_.clear();
  targets_.clear();
  // One reading serves the whole refresh, so every expiry check compares against the same time.
  now_ = clock_.NowUtcSeconds();
  if (auto failure = UpdateRoot()) return failure;
  if (auto failure = UpdateTimestamp()) return failure;
  if (auto failure = UpdateSnapshot()) return failure;
  Targets targets;
  // The top-level targets are verified with the root's keys and its "targets" role.
  if (auto failure = LoadTargets("targets", root_.keys, root_.roles.at("targets"), targets)) return failure;
  targets_["targets"] = std::move(targets);
  refreshed_ = true;
  return std::nullopt;
}

std::optional<MetadataFailure> TufClient::UpdateRoot() {
  auto trusted = store_.Load("root");
  // Without a stored root there is nothing to verify against, so InstallTrustedRoot must have run
  // before.
  if (!trusted) return Verify("root", "has no trusted version");
  Envelope envelope;
  std::string reason;
  if (!ReadRoot(*trusted, crypto_, envelope, root_, reason) ||
      !ThresholdMet(envelope, root_.keys, root_.roles.at("root"), crypto_, reason)) {
    return Verify("root", "(trusted) " + reason);
  }
  // Each pass asks for the current version plus one: a trusted version 3 fetches "4.root.json".
  // kNotFound ends the chain, and the latest root accepted is kept.
  for (int step = 0;; ++step) {
    const std::uint64_t next = root_.version + 1;
    const std::string name = std::to_string(next) + ".root.json";
    FetchResult result = fetcher_.Fetch(name, limits_.root_bytes);
    if (result.status == FetchResult::Status::kNotFound) break;
    if (result.status == FetchResult::Status::kFailed) {
      return MetadataFailure{MetadataFailure::Kind::kFetch, "root", name + " could not be fetched: " + result.reason};
    }
    // The limit is checked after the fetch, so a chain of exactly max_root_steps new versions
    // still ends cleanly. With 32, steps 0 to 31 accept versions, and step 32 fails only when a
    // 33rd new file exists.
    if (step == limits_.max_root_steps) {
      return Verify("root", "has more than " + std::to_string(limits_.max_root_steps) +
                                " new versions in one update (kept version " + std::to_string(root_.version) + ")");
    }
    std::string bytes;
    // kTooLarge, and a kOk longer than the bound, both land in the else branch.
    if (result.status == FetchResult::Status::kOk && result.bytes.size() <= limits_.root_bytes) {
      bytes = std::move(result.bytes);
    } else {
      return Verify("root", name + " is longer than " + std::to_string(limits_.root_bytes) + " bytes");
    }
    Envelope new_envelope;
    Root candidate;
    const std::string v = "version " + std::to_string(next);
    if (!ReadRoot(bytes, crypto_, new_envelope, candidate, reason)) return Verify("root", v + ": " + reason);
    // The new root must meet both the old root's threshold and its own, so trust passes only along
    // an unbroken chain of keys.
    if (!ThresholdMet(new_envelope, root_.keys, root_.roles.at("root"), crypto_, reason)) {
      return Verify("root", v + " " + reason + " by the keys of version " + std::to_string(root_.version));
    }
    if (!ThresholdMet(new_envelope, candidate.keys, candidate.roles.at("root"), crypto_, reason)) {
      return Verify("root", v + " " + reason + " by its own keys");
    }
    // The trusted version again: nothing new, so the chain ends here and the
    // update goes on with the trusted root. An older one is a rollback.
    if (candidate.version == root_.version) break;
    // Any version other than the one asked for fails, higher or lower, so no version in the chain
    // can be skipped.
    if (candidate.version != next) {
      return Verify("root", name + " holds version " + std::to_string(candidate.version) + ", not " +
                                std::to_string(next));
    }
    // The save comes before root_ changes, so a failed save leaves the earlier root as the trusted
    // one both in the store and in memory.
    if (!store_.Save("root", bytes)) return NotSaved(store_, "root");
    // New timestamp or snapshot keys: what they signed before is no longer
    // trusted, so a version pushed far ahead by a stolen key cannot block
    // the repository's honest versions. Dropped as each root is kept, so an
    // update that stops later in the chain cannot skip it.
    if (KeyIdSet(root_, "timestamp") != KeyIdSet(candidate, "timestamp") ||
        KeyIdSet(root_, "snapshot") != KeyIdSet(candidate, "snapshot")) {
      store_.Remove("timestamp");
      store_.Remove("snapshot");
    }
    // From here on, the next pass checks the next candidate against this root's keys.
    root_ = std::move(candidate);
  }
  // Expiry is checked only on the final root; roots passed through along the chain are not checked
  // for it.
  if (Expired(root_)) return Verify("root", Expiry(root_));
  return std::nullopt;
}

std::optional<MetadataFailure> TufClient::UpdateTimestamp() {
  std::string reason;
  // The trusted timestamp, if it still verifies under the current root.
  std::optional<Timestamp> trusted;
  // A stored copy that no longer verifies, such as one signed by keys the current root dropped, is
  // ignored, and no rollback comparison against it is made.
  if (auto bytes = store_.Load("timestamp")) {
    Envelope envelope;
    Timestamp t;
    if (ReadTimestamp(*bytes, envelope, t, reason) &&
        ThresholdMet(envelope, root_.keys, root_.roles.at("timestamp"), crypto_, reason)) {
      trusted = t;
    }
  }
  std::string bytes;
  // The timestamp has no listed length, so a fixed name and the configured bound are used.
  if (auto failure = FetchFile("timestamp", "timestamp.json", limits_.timestamp_bytes, bytes)) return failure;
  Envelope envelope;
  Timestamp fresh;
  if (!ReadTimestamp(bytes, envelope, fresh, reason)) return Verify("timestamp", reason);
  if (!ThresholdMet(envelope, root_.keys, root_.roles.at("timestamp"), crypto_, reason)) {
    return Verify("timestamp", reason);
  }
  if (trusted) {
    // Rollback check: with trusted version 7, a fresh version 6 fails.
    if (fresh.version < trusted->version) {
      return Verify("timestamp", "version " + std::to_string(fresh.version) + " is older than the trusted version " +
                                     std::to_string(trusted->version));
    }
    // The trusted version again: whatever it says now, the trusted copy
    // stays and serves (the repository changed nothing it may change
    // without a new version).
    if (fresh.version == trusted->version) {
      if (Expired(*trusted)) return Verify("timestamp", Expiry(*trusted));
      timestamp_ = std::move(*trusted);
      return std::nullopt;
    }
    // The snapshot version it names may not go back either: a trusted timestamp naming snapshot 12
    // and a fresh one naming 11 fails, even when the timestamp's own version rose.
    if (fresh.snapshot.version < trusted->snapshot.version) {
      return Verify("timestamp", "names snapshot version " + std::to_string(fresh.snapshot.version) +
                                     ", older than the trusted version " +
                                     std::to_string(trusted->snapshot.version));
    }
  }
  // Expiry is checked before the save, so an expired file is never stored.
  if (Expired(fresh)) return Verify("timestamp", Expiry(fresh));
  if (!store_.Save("timestamp", bytes)) return NotSaved(store_, "timestamp");
  timestamp_ = std::move(fresh);
  return std::nullopt;
}

std::optional<MetadataFailure> TufClient::UpdateSnapshot() {
  // What the accepted timestamp says the snapshot must be: its version, and its length and hashes
  // when listed.
  const MetaFile& meta = timestamp_.snapshot;
  std::string reason;
  std::optional<Snapshot> trusted;
  std::string trusted_bytes;
  if (auto stored = store_.Load("snapshot")) {
    Envelope envelope;
    Snapshot s;
    if (ReadSnapshot(*stored, envelope, s, reason) &&
        ThresholdMet(envelope, root_.keys, root_.roles.at("snapshot"), crypto_, reason)) {
      trusted = s;
      trusted_bytes = std::move(*stored);
    }
  }
  // The kept snapshot serves when it is the one the timestamp names.
  if (trusted && trusted->version == meta.version && !CheckAgainstMeta(trusted_bytes, meta)) {
    if (Expired(*trusted)) return Verify("snapshot", Expiry(*trusted));
    snapshot_ = std::move(*trusted);
    return std::nullopt;
  }
  // With consistent snapshots the version is prefixed: version 12 is fetched as
  // "12.snapshot.json".
  const std::string name =
      root_.consistent_snapshot ? std::to_string(meta.version) + ".snapshot.json" : "snapshot.json";
  std::string bytes;
  // The timestamp's length, when it gives one, becomes the fetch bound; otherwise the configured
  // limit applies.
  if (auto failure = FetchFile("snapshot", name, meta.length.value_or(limits_.snapshot_bytes), bytes)) {
    return failure;
  }
  if (auto mismatch = CheckAgainstMeta(bytes, meta)) return Verify("snapshot", *mismatch);
  Envelope envelope;
  Snapshot fresh;
  if (!ReadSnapshot(bytes, envelope, fresh, reason)) return Verify("snapshot", reason);
  if (!ThresholdMet(envelope, root_.keys, root_.roles.at("snapshot"), crypto_, reason)) {
    return Verify("snapshot", reason);
  }
  if (fresh.version != meta.version) {
    return Verify("snapshot", "version " + std::to_string(fresh.version) + " is not the version " +
                                  std::to_string(meta.version) + " that the timestamp names");
  }
  if (trusted) {
    // Every file the trusted snapshot listed must still be listed, at the same or a newer version;
    // new files may be added.
    for (const auto& [file, old] : trusted->meta) {
      auto now = fresh.meta.find(file);
      if (now == fresh.meta.end()) return Verify("snapshot", "no longer lists " + file);
      if (now->second.version < old.version) {
        return Verify("snapshot", "lists " + file + " version " + std::to_string(now->second.version) +
                                      ", older than the trusted version " + std::to_string(old.version));
      }
    }
  }
  if (Expired(fresh)) return Verify("snapshot", Expiry(fresh));
  if (!store_.Save("snapshot", bytes)) return NotSaved(store_, "snapshot");
  snapshot_ = std::move(fresh);
  return std::nullopt;
}

std::optional<MetadataFailure> TufClient::LoadTargets(const std::string& role,
                                                      const std::map<std::string, PublicKey>& keys,
                                                      const RoleKeys& role_keys, Targets& out) {
  // The snapshot is searched under the raw role name, while the fetched file name uses the quoted
  // name.
  auto listed = snapshot_.meta.find(role + ".json");
  if (listed == snapshot_.meta.end()) return Verify(role, "is not listed in the snapshot");
  const MetaFile& meta = listed->second;
  std::string reason;
  // The kept copy serves when it is the version the snapshot lists.
  if (auto stored = store_.Load(role)) {
    Envelope envelope;
    Targets kept;
    // The length and hash test comes first, so a stored copy that does not match is not parsed or
    // verified.
    if (!CheckAgainstMeta(*stored, meta) && ReadTargets(*stored, crypto_, envelope, kept, reason) &&
        ThresholdMet(envelope, keys, role_keys, crypto_, reason) && kept.version == meta.version) {
      if (Expired(kept)) return Verify(role, Expiry(kept));
      out = std::move(kept);
      return std::nullopt;
    }
  }
  const std::string file = UrlQuotedName(role) + ".json";
  // With consistent snapshots, role "a/b" at version 5 is fetched as "5.a%2Fb.json".
  const std::string name = root_.consistent_snapshot ? std::to_string(meta.version) + "." + file : file;
  std::string bytes;
  if (auto failure = FetchFile(role, name, meta.length.value_or(limits_.targets_bytes), bytes)) return failure;
  if (auto mismatch = CheckAgainstMeta(bytes, meta)) return Verify(role, *mismatch);
  Envelope envelope;
  Targets fresh;
  if (!ReadTargets(bytes, crypto_, envelope, fresh, reason)) return Verify(role, reason);
  if (!ThresholdMet(envelope, keys, role_keys, crypto_, reason)) return Verify(role, reason);
  if (fresh.version != meta.version) {
    return Verify(role, "version " + std::to_string(fresh.version) + " is not the version " +
                            std::to_string(meta.version) + " that the snapshot lists");
  }
  if (Expired(fresh)) return Verify(role, Expiry(fresh));
  if (!store_.Save(role, bytes)) return NotSaved(store_, role);
  out = std::move(fresh);
  return std::nullopt;
}

const TufClient::DelegatedLoad& TufClient::LoadDelegated(const Targets& delegator, const std::string& role) {
  // The key pairs the delegator's address with the role name, so a role reached from two
  // delegators is loaded and verified twice, once with each delegator's keys.
  const auto key = std::make_pair(&delegator, role);
  auto cached = delegated_.find(key);
  if (cached != delegated_.end()) return cached->second;
  const Delegations& d = *delegator.delegations;
  auto listed = std::find_if(d.roles.begin(), d.roles.end(), [&](const DelegatedRole& r) { return r.name == role; });
  // The entry is inserted before LoadTargets runs, and std::map never moves its nodes, so the
  // returned reference and pointers to load.targets stay valid. A failure is cached as well and
  // returned on later visits in the same refresh.
  DelegatedLoad& load = delegated_[key];
  load.failure = LoadTargets(role, d.keys, listed->keys, load.targets);
  return load;
}

TargetLookup TufClient::Lookup(const std::string& path) {
  TargetLookup lookup;
  lookup.path = path;
  // Lookup needs a successful Refresh first.
  if (!refreshed_) {
    lookup.reason = "the metadata was not refreshed";
    return lookup;
  }
  // Depth first, in the order each role lists its delegations; a
  // terminating delegation that covers the path ends the search below it.
  struct Visit {
    std::string role;
    const Targets* delegator;  // null for the top-level targets
  };
  // A stack: back() is visited next, which is why children are pushed in reverse below, so that
  // they are visited in the order they are listed.
  std::vector<Visit> to_visit = {{"targets", nullptr}};
  std::set<std::string> visited;
  int delegated_visited = 0;
  while (!to_visit.empty()) {
    const Visit visit = to_visit.back();
    to_visit.pop_back();
    // The set holds role names, so within one lookup a role reached twice, or through a cycle, is
    // searched only once.
    if (visited.count(visit.role)) continue;
    const Targets* current = &targets_.at("targets");
    if (visit.delegator) {
      // Only delegated visits count toward the limit, not the top-level one. With a limit of 32,
      // the 33rd delegated visit ends the search with outcome kNotVouchedFor.
      if (delegated_visited == limits_.max_delegated_roles) {
        lookup.reason = "more than " + std::to_string(limits_.max_delegated_roles) + " delegated roles searched";
        return lookup;
      }
      ++delegated_visited;
      const DelegatedLoad& load = LoadDelegated(*visit.delegator, visit.role);
      if (load.failure) {
        lookup.outcome = TargetLookup::Outcome::kMetadataFailed;
        lookup.failure = *load.failure;
        return lookup;
      }
      current = &load.targets;
    }
    visited.insert(visit.role);
    // The path is looked up by exact key.
    auto found = current->targets.find(path);
    if (found != current->targets.end()) {
      const auto& hashes = found->second.hashes;
      if (limits_.sha256_required && !hashes.count("sha256")) {
        lookup.reason = visit.role + " lists it without a SHA-256 hash";
        return lookup;
      }
      if (!ListsKnownHash(hashes)) {
        lookup.reason = visit.role + " lists it with no hash this client computes (sha256, sha512)";
        return lookup;
      }
      lookup.outcome = TargetLookup::Outcome::kFound;
      lookup.target = found->second;
      lookup.role = visit.role;
      return lookup;
    }
    if (!current->delegations) continue;
    std::vector<Visit> children;
    for (const DelegatedRole& child : current->delegations->roles) {
      // Only roles whose delegation covers the path are queued.
      if (!DelegationCovers(child, path, crypto_)) continue;
      children.push_back({child.name, current});
      // A terminating role clears everything still pending, including roles queued from higher
      // levels, and later siblings are not queued. The search therefore goes on only beneath this
      // role and the siblings listed before it.
      if (child.terminating) {
        to_visit.clear();
        break;
      }
    }
    to_visit.insert(to_visit.end(), children.rbegin(), children.rend());
  }
  lookup.reason = "no role lists it";
  return lookup;
}

std::string TufClient::TargetFileName(const std::string& path, const TargetFile& target) const {
  if (!root_.consistent_snapshot) return path;
  auto hash = target.hashes.find("sha256");
  // SHA-256 is preferred; SHA-512 is used only when no SHA-256 is listed, and with neither the
  // path is returned unchanged.
  if (hash == target.hashes.end()) hash = target.hashes.find("sha512");
  if (hash == target.hashes.end()) return path;
  const auto slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  // The hash is put before the last segment: "dir/a.txt" with hash "abc" gives "dir/abc.a.txt",
  // and "a.txt" gives "abc.a.txt".
  return path.substr(0, base) + hash->second + "." + path.substr(base);
}

}  // namespace tess::tuf
