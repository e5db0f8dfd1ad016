/*
 * Signs and writes the metadata/ folder of a published tree. ReadPublished loads what the folder
 * held before: every N.root.json as raw bytes, the newest of them parsed and checked, and the
 * targets, snapshot and timestamp files. WriteSignedMetadata then goes role by role, root first,
 * and either keeps the published file or signs a new version, using Writer for expiry times,
 * threshold checks, signing and notes. Every role is signed before any file is written, and files
 * go out through WriteAtomically with the timestamp last. TargetsOfTree hashes a tree's files into
 * the name, length and SHA-256 map that targets.json lists.
 */
#include "signed_metadata.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "metadata_writer.h"
#include "signer.h"

namespace nqpack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace tess::tuf;

constexpr std::int64_t kDay = 86400;
constexpr std::uintmax_t kMaxMetadataBytes = 64 * 1024 * 1024;

bool ReadWhole(const fs::path& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  // The size is asked for first, so a file above 64 MiB, or one whose size cannot be known, is
  // refused without reading any of it.
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxMetadataBytes) {
    *error = path.string() + (ec ? ": cannot read: " + ec.message() : ": too large for metadata");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  if (!in && !bytes->empty()) {
    *error = path.string() + ": cannot read";
    return false;
  }
  return true;
}

bool WriteAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
  // The bytes go to PATH.writing first and reach `path` only through the rename, after the whole
  // write and the close have succeeded; a failure at either step removes the temporary and leaves
  // any previous `path` as it was.
  fs::path temporary = path;
  temporary += ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      *error = temporary.string() + ": cannot write";
      std::error_code ec;
      fs::remove(temporary, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    *error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// The version N of a file named "N.root.json"; nothing for any other name.
std::optional<std::uint64_t> RootFileVersion(const std::string& name) {
  const std::string tail = ".root.json";
  // A name no longer than the tail, such as ".root.json" itself, has no digits and is refused, so
  // digits[0] below always exists.
  if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return {};
  const std::string digits = name.substr(0, name.size() - tail.size());
  // A leading zero is refused, so each version has one spelling ("7.root.json", never
  // "07.root.json") and version 0 never appears; at most 18 digits keep the value below 10^18,
  // well within uint64.
  if (digits.size() > 18 || digits[0] == '0') return {};
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// What metadata/ held before.
struct Published {
  // Ordered by version, so rbegin() is the newest root; older roots are kept only as bytes, to be
  // copied, and are not parsed.
  std::map<std::uint64_t, std::string> roots;  // version -> bytes
  Root root;                                   // the newest
  // The exact files as read, reused byte for byte when their role is kept.
  std::string targetsBytes, snapshotBytes;
  Targets targets;
  Snapshot snapshot;
  Timestamp timestamp;
};

// A missing folder, or one without any N.root.json, is a first publish: true with `out` left
// empty. Any other failure is false with `error`.
bool ReadPublished(const fs::path& dir, const SignatureCheck& crypto, std::optional<Published>* out,
                   std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return true;
  Published p;
  // An error from the iterator goes to `ec`, which ends the loop and is reported after it.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const auto version = RootFileVersion(entry.path().filename().string());
    if (!version) continue;
    if (!ReadWhole(entry.path(), &p.roots[*version], error)) return false;
  }
  if (ec) {
    *error = dir.string() + ": cannot list: " + ec.message();
    return false;
  }
  if (p.roots.empty()) return true;
  Envelope envelope;
  std::string reason, bytes;
  const auto newest = p.roots.rbegin();
  const fs::path rootPath = dir / (std::to_string(newest->first) + ".root.json");
  // Only the newest root is parsed and checked through `crypto`; the `envelope` it fills is handed
  // to each of the three role readers below.
  if (!ReadRoot(newest->second, crypto, envelope, p.root, reason)) {
    *error = rootPath.string() + ": " + reason;
    return false;
  }
  // The file name must agree with the version inside it: "5.root.json" holding version 4 is
  // refused.
  if (p.root.version != newest->first) {
    *error = rootPath.string() + ": holds root version " + std::to_string(p.root.version);
    return false;
  }
  // Reads one role's file, parses it with `reader`, and keeps its raw bytes when `kept` is given;
  // the timestamp's bytes are not kept because it is signed anew on every run.
  const auto readRole = [&](const char* name, std::string* kept, auto reader) {
    const fs::path path = dir / name;
    std::string text;
    if (!ReadWhole(path, &text, error)) return false;
    std::string why;
    if (!reader(text, why)) {
      *error = path.string() + ": " + why;
      return false;
    }
    if (kept) *kept = text;
    return true;
  };
  // All three role files must be present and readable; `out` is set only after every read has
  // succeeded, so a failure leaves it empty.
  return readRole("targets.json", &p.targetsBytes,
                  [&](const std::string& t, std::string& why) { return ReadTargets(t, crypto, envelope, p.targets, why); }) &&
         readRole("snapshot.json", &p.snapshotBytes,
                  [&](const std::string& t, std::string& why) { return ReadSnapshot(t, envelope, p.snapshot, why); }) &&
         readRole("timestamp.json", nullptr,
                  [&](const std::string& t, std::string& why) { return ReadTimestamp(t, envelope, p.timestamp, why); }) &&
         (*out = std::move(p), true);
}

std::set<std::string> IdSet(const std::vector<std::string>& ids) { return {ids.begin(), ids.end()}; }

// False when the key set's roles are not the published root's.
bool SameRoles(const KeySet& keys, const Root& root, const SignatureCheck& crypto, std::string* role) {
  // Only the key set's own roles are checked; each must be in the root with the same threshold and
  // the same set of key ids, with order and repeats ignored.
  for (const auto& [name, set] : keys.roles) {
    const auto it = root.roles.find(name);
    if (it == root.roles.end() || it->second.threshold != set.threshold ||
        IdSet(it->second.keyids) != IdSet(KeyIds(set.keys, crypto))) {
      *role = name;
      return false;
    }
  }
  return true;
}

bool SameTargets(const std::map<std::string, TargetFile>& a, const std::map<std::string, TargetFile>& b) {
  // Equal when both maps hold the same names with the same length and hashes; std::equal over both
  // ranges also refuses maps of different sizes. Other TargetFile fields are not compared.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.length == y.second.length && x.second.hashes == y.second.hashes;
  });
}

class Writer {
 public:
  Writer(const MetadataRequest& r, const SignatureCheck& crypto, std::vector<std::string>* notes)
      : r_(r), crypto_(crypto), notes_(notes) {}

  // Example: the default snapshot period of 7 days gives now + 604800 seconds. map::at throws for
  // a role missing from the policy.
  std::int64_t Expiry(const std::string& role) const { return r_.now + r_.expiry.days.at(role) * kDay; }

  // Whether a role signed before must be signed anew for its expiry.
  bool Renew(const std::string& role, const Common& published) const {
    // Due when --expires named the role or less than half its period is left: for targets at 90
    // days, as soon as fewer than 45 days (3888000 seconds) remain, and also once it has expired.
    return r_.expiry.named.count(role) != 0 || published.expires - r_.now < r_.expiry.days.at(role) * kDay / 2;
  }

  // `signed_part` signed by `signers` (deduplicated), which must count at
  // least `threshold` for each (set, threshold) given.
  bool Sign(const std::string& role, const Json& signed_part,
            const std::vector<std::pair<const RoleKeySet*, std::string>>& sets, std::string* out,
            std::string* error) const {
    std::vector<const Signer*> signers;
    std::set<std::string> ids;
    // Every set is checked against its own threshold, counting only private keys, before anything
    // is signed; the sets are then merged by key id, so a key present in both the new and the old
    // root signs once.
    for (const auto& [set, from] : sets) {
      if (set->signers.size() < set->threshold) {
        *error = role + ": " + from + " has " + std::to_string(set->signers.size()) +
                 " private keys for a threshold of " + std::to_string(set->threshold);
        return false;
      }
      for (const auto& signer : set->signers) {
        if (ids.insert(ComputeKeyId(signer->PublicKeyObject(), crypto_).value_or("")).second) {
          signers.push_back(signer.get());
        }
      }
    }
    std::string reason;
    if (!SignMetadata(signed_part, signers, crypto_, *out, reason)) {
      *error = role + ": " + reason;
      return false;
    }
    // Each signed file ends with a newline.
    out->push_back('\n');
    return true;
  }

  void Signed(const std::string& file, std::uint64_t version, std::int64_t expires) {
    notes_->push_back("signed metadata/" + file + " version " + std::to_string(version) + " (expires " +
                      FormatUtcTime(expires) + ")");
  }
  void Kept(const std::string& file, std::uint64_t version) {
    notes_->push_back("kept metadata/" + file + " version " + std::to_string(version));
  }

 private:
  const MetadataRequest& r_;
  const SignatureCheck& crypto_;
  std::vector<std::string>* notes_;
};

}  // namespace

bool WriteSignedMetadata(const MetadataRequest& r, const SignatureCheck& crypto, std::vector<std::string>* notes,
                         std::string* error) {
  std::optional<Published> published;
  if (!ReadPublished(r.previousDir, crypto, &published, error)) return false;
  if (!published && r.requirePublished) {
    *error = r.previousDir + ": holds no signed metadata (no N.root.json)";
    return false;
  }
  Writer writer(r, crypto, notes);
  // When rotating, everything new is signed by the new keys; the old `keys` only countersign the
  // new root below.
  const KeySet& signing = r.newKeys ? *r.newKeys : *r.keys;
  std::string role;
  std::map<std::string, std::string> files;  // written in this order: roots, targets, snapshot, timestamp

  // The root.
  std::uint64_t rootVersion = published ? published->root.version : 0;
  const bool rotated = r.newKeys != nullptr;
  // The check uses `keys`, not `newKeys`: even a rotation must start from the published root's own
  // keys and thresholds.
  if (published && !SameRoles(*r.keys, published->root, crypto, &role)) {
    *error = role + ": the keys or threshold in roles.json are not those of the published root version " +
             std::to_string(rootVersion) + " (rotate-root replaces them)";
    return false;
  }
  // A first publish and a rotation always make a new root; on a first publish its version is 1.
  bool newRoot = r.newKeys != nullptr || !published;
  if (!newRoot && writer.Renew("root", published->root)) {
    // Root keys are often kept offline: a root that is merely getting old is
    // renewed only when its keys are at hand, and otherwise left to resign.
    const RoleKeySet& rootKeys = r.keys->roles.at("root");
    // When --expires names root, the root is renewed even without its keys, so Sign below reports
    // the shortfall as an error instead of giving this note.
    newRoot = r.expiry.named.count("root") != 0 || rootKeys.signers.size() >= rootKeys.threshold;
    if (!newRoot) {
      notes->push_back("kept metadata/" + std::to_string(rootVersion) + ".root.json, which expires " +
                       FormatUtcTime(published->root.expires) +
                       ": renew it with resign --expires root=DAYS and the root keys");
    }
  }
  if (newRoot) {
    ++rootVersion;
    const std::int64_t expires = writer.Expiry("root");
    const Json part = RootSigned(rootVersion, expires, false, signing.RootRoles(), crypto);
    // A new root, rotated or renewed, is signed by its own keys and by its
    // predecessor's, each to its threshold.
    std::vector<std::pair<const RoleKeySet*, std::string>> by = {{&signing.roles.at("root"), "the new root"}};
    // Without rotation both entries are the same key set, and Sign's deduplication by key id makes
    // each key sign once; a first publish has no predecessor to add.
    if (published) by.push_back({&r.keys->roles.at("root"), "root version " + std::to_string(rootVersion - 1)});
    std::string bytes;
    if (!writer.Sign("root", part, by, &bytes, error)) return false;
    files[std::to_string(rootVersion) + ".root.json"] = bytes;
    writer.Signed(std::to_string(rootVersion) + ".root.json", rootVersion, expires);
  }

  // Targets.
  if (!r.targets && !published) {
    *error = r.previousDir + ": holds no signed metadata (no N.root.json)";
    return false;
  }
  // With no new targets, the published list is signed again, which happens when a renewal or a
  // rotation forces a new version.
  const std::map<std::string, TargetFile>& targets = r.targets ? *r.targets : published->targets.targets;
  std::string targetsBytes;
  std::uint64_t targetsVersion = 1;
  // Kept only when nothing it lists has changed, there is no rotation and no renewal is due;
  // otherwise the version is the published one plus 1, or 1 on a first publish.
  const bool keepTargets = published && !rotated && SameTargets(targets, published->targets.targets) &&
                           !writer.Renew("targets", published->targets);
  if (keepTargets) {
    targetsBytes = published->targetsBytes;
    targetsVersion = published->targets.version;
    writer.Kept("targets.json", targetsVersion);
  } else {
    if (published) targetsVersion = published->targets.version + 1;
    const std::int64_t expires = writer.Expiry("targets");
    if (!writer.Sign("targets", TargetsSigned(targetsVersion, expires, targets),
                     {{&signing.roles.at("targets"), "roles.json"}}, &targetsBytes, error)) {
      return false;
    }
    writer.Signed("targets.json", targetsVersion, expires);
  }

  // Snapshot.
  std::string snapshotBytes;
  std::uint64_t snapshotVersion = 1;
  // The snapshot describes targets.json by its version and bytes, so it can be kept only when
  // targets.json itself was kept; a new targets.json always brings a new snapshot.
  if (published && keepTargets && !rotated && !writer.Renew("snapshot", published->snapshot)) {
    snapshotBytes = published->snapshotBytes;
    snapshotVersion = published->snapshot.version;
    writer.Kept("snapshot.json", snapshotVersion);
  } else {
    if (published) snapshotVersion = published->snapshot.version + 1;
    const std::int64_t expires = writer.Expiry("snapshot");
    const Json part =
        SnapshotSigned(snapshotVersion, expires, {{"targets.json", DescribeMetaFile(targetsVersion, targetsBytes, crypto)}});
    if (!writer.Sign("snapshot", part, {{&signing.roles.at("snapshot"), "roles.json"}}, &snapshotBytes, error)) {
      return false;
    }
    writer.Signed("snapshot.json", snapshotVersion, expires);
  }

  // Timestamp: always new.
  const std::uint64_t timestampVersion = published ? published->timestamp.version + 1 : 1;
  const std::int64_t timestampExpires = writer.Expiry("timestamp");
  std::string timestampBytes;
  const Json part =
      TimestampSigned(timestampVersion, timestampExpires, DescribeMetaFile(snapshotVersion, snapshotBytes, crypto));
  if (!writer.Sign("timestamp", part, {{&signing.roles.at("timestamp"), "roles.json"}}, &timestampBytes, error)) {
    return false;
  }
  writer.Signed("timestamp.json", timestampVersion, timestampExpires);

  // Everything is signed: now write, the timestamp last.
  std::error_code ec;
  const fs::path out(r.outputDir);
  fs::create_directories(out, ec);
  if (ec) {
    *error = "cannot create " + out.string() + ": " + ec.message();
    return false;
  }
  // fs::equivalent gives false when the two paths are not the same existing folder; the published
  // roots are then copied so the new folder holds every root the previous one held.
  const bool sameFolder = fs::equivalent(out, r.previousDir, ec);
  if (published && !sameFolder) {
    for (const auto& [version, bytes] : published->roots) {
      if (!WriteAtomically(out / (std::to_string(version) + ".root.json"), bytes, error)) return false;
    }
  }
  // `files` holds at most the one new root.
  for (const auto& [name, bytes] : files) {
    if (!WriteAtomically(out / name, bytes, error)) return false;
  }
  // targets.json and snapshot.json are rewritten even when kept, with unchanged bytes;
  // timestamp.json comes last, so it names a snapshot that is already in place.
  return WriteAtomically(out / "targets.json", targetsBytes, error) &&
         WriteAtomically(out / "snapshot.json", snapshotBytes, error) &&
         WriteAtomically(out / "timestamp.json", timestampBytes, error);
}

bool TargetsOfTree(const std::string& tree, const SignatureCheck& crypto, std::map<std::string, TargetFile>* targets,
                   std::string* error) {
  std::error_code ec;
  const fs::path root(tree);
  // Files are hashed in 1 MiB chunks, so memory use does not grow with file size.
  std::vector<char> buffer(1 << 20);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    // Only the top-level metadata entry is skipped; a folder named metadata deeper in the tree is
    // listed like any other.
    if (it.depth() == 0 && relative == "metadata") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(ec)) continue;
    // Symbolic links and special files are refused, not followed; is_regular_file alone would
    // follow a link to its target.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) {
      *error = it->path().string() + ": not a regular file; a published tree holds only files";
      return false;
    }
    std::ifstream in(it->path(), std::ios::binary);
    auto sha = crypto.NewSha256();
    std::uint64_t length = 0;
    // The last short read still counts: its gcount bytes are hashed and added to the length before
    // the loop ends.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto n = static_cast<std::size_t>(in.gcount());
      sha->Add(buffer.data(), n);
      length += n;
    }
    // The loop ends on any failure; only a stop at end of file means the whole file was read.
    if (!in.eof()) {
      *error = it->path().string() + ": cannot read";
      return false;
    }
    const Sha256Digest digest = sha->Finish();
    // Keys are relative paths with '/' separators, such as PACK/tsman.ui, on every platform.
    TargetFile& target = (*targets)[relative.generic_string()];
    target.length = length;
    target.hashes["sha256"] = ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  }
  if (ec) {
    *error = tree + ": cannot list: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace nqpack
