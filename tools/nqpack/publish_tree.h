// Publishing a suite folder as the update server's tree:
//
//   OUT/PACK/tsman.ui          the manifest (tsman.cfg, [FILE] lines)
//   OUT/PACK/<package>         one package per [FILE] row, storing its target name
//   OUT/engine.ui              engine.cfg: [UPDATE] Version, [PRODUCT] Tessarin Suite
//   OUT/CONFIG/<ProductConfig> tsprod.cfg, [ENGINE] lines
//   OUT/<folder>/<package>     one package per [ENGINE] row, storing its target name
//
// The tree is built in OUT.publishing and switched in at the end (on Linux
// one atomic exchange of the two folders; elsewhere two renames, between
// which OUT briefly does not exist), so a server never serves a mixed tree.
// Each file is read once: its CRC-32 and size in the configuration and its
// package all come from the same bytes, so a file edited while it is
// published can never be listed with a CRC-32 its package does not give.
// A package of the previous tree stands for a file only when the previous
// configuration lists the same package and target names, CRC-32 and size,
// and its copy in the new tree unpacks to exactly the file's bytes; so do the
// three configuration packages when their text is unchanged. A previous
// package that fails this (damaged, or holding other bytes) is packed anew,
// with a "repacked" note saying why. Everything else is packed anew with one
// time stamp (the one given, or the local time when none), so the same suite
// and time stamp give the same bytes on any host.
//
// Packages are independent: they are read, compared and packed on several
// threads, and the tree, the notes and the first error reported are the
// same whatever their number.
//
// An existing OUT is replaced only when it is empty or holds PACK/tsman.ui;
// a description with any fault writes nothing at all. The previous tree's
// configuration is read through OUT.publish-work, removed at the end.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "nqbundle.h"

namespace nqpack {

struct PublishOptions {
  const NqkTime* time = nullptr;  // the packages' time stamp; null: the local time now
  int jobs = 0;                   // threads that pack; 0: one per processor
  // Run on the finished tree in `staging` before it replaces `out` (whose
  // previous content it may read): adds what completes the tree, such as
  // its signed metadata. False with `error` stops the publish, and `out`
  // stays as it was.
  std::function<bool(const std::string& staging, const std::string& out, std::vector<std::string>* notes,
                     std::string* error)>
      completeTree;
};

struct PublishResult {
  std::vector<std::string> errors;    // "FILE:LINE: ..." refusals or "OUT: ..." failures
  std::vector<std::string> notes;     // "packed PATH" / "kept PATH" / "repacked PATH: why", in tree order
  std::vector<std::string> warnings;  // a published tree that some clients read only in part
  int packed = 0;
  int kept = 0;
};

// Publishes `suiteDir` (with its description file) to `outDir`. True on
// success (warnings may still be given).
bool PublishSuite(const std::string& suiteDir, const std::string& outDir, const PublishOptions& options,
                  PublishResult* result);

}  // namespace nqpack
