// The signed metadata of a published tree, in its folder metadata/:
//
//   metadata/N.root.json     every root version, 1 up to the newest
//   metadata/timestamp.json  names the snapshot
//   metadata/snapshot.json   names targets.json
//   metadata/targets.json    every file of the tree with its length and SHA-256
//
// Snapshots are not consistent: each role has one file name, replaced in
// place. Versions only grow from what metadata/ held before. A role is
// signed anew when what it lists changes, when the root is rotated, when
// --expires names it, or when less than half its period is left before it
// expires; otherwise its file is kept as it is. The timestamp is signed anew
// every time. The root is renewed (same keys, next version) by the same
// rule when its private keys are at hand (root keys may be kept offline:
// then a note says it is getting old), and replaced by other keys only
// through rotation.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "metadata.h"
#include "signature_check.h"
#include "signing_keys.h"

namespace nqpack {

// Days each role's metadata stays valid once signed, and the roles that
// --expires named (those are signed anew whatever their state).
struct ExpiryPolicy {
  std::map<std::string, int> days = {{"root", 365}, {"targets", 90}, {"snapshot", 7}, {"timestamp", 1}};
  std::set<std::string> named;
};

struct MetadataRequest {
  std::string previousDir;  // metadata/ as published so far; may not exist (a first publish)
  std::string outputDir;    // where the files go: previousDir itself, or a new folder
  const KeySet* keys = nullptr;
  // Rotation: the next root's keys. `keys` then signs the new root only
  // (meeting the published root's threshold) and these sign everything.
  const KeySet* newKeys = nullptr;
  // The tree's files; nothing keeps the published targets as they are.
  std::optional<std::map<std::string, tess::tuf::TargetFile>> targets;
  ExpiryPolicy expiry;
  std::int64_t now = 0;  // seconds since 1970, UTC
  bool requirePublished = false;  // refuse when previousDir holds no root
};

// Signs what the request asks and writes it (each file through a temporary
// name and a rename, roots first and the timestamp last). `notes` receive
// one line per role: "signed metadata/targets.json version 3 (expires ...)"
// or "kept metadata/targets.json version 2". False with `error` when the
// published metadata is unreadable, the keys are not the published root's,
// a role's private keys fall short of its threshold, or a file cannot be
// written; then nothing in previousDir has been changed, except that a
// failure to write leaves the files already renamed in (a consistent set
// only once the timestamp is written).
bool WriteSignedMetadata(const MetadataRequest& request, const tess::tuf::SignatureCheck& crypto,
                         std::vector<std::string>* notes, std::string* error);

// Every regular file under `tree` except its metadata/ folder, by its path
// relative to `tree` with '/' separators, with its length and SHA-256.
bool TargetsOfTree(const std::string& tree, const tess::tuf::SignatureCheck& crypto,
                   std::map<std::string, tess::tuf::TargetFile>* targets, std::string* error);

}  // namespace nqpack
