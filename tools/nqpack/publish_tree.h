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
// Packages of files whose CRC-32 and size equal those the previous tree's
// configuration lists, under the same package and target names, are copied
// from the previous tree byte for byte once they read back as sound; so are
// the three configuration packages when their text is unchanged. Everything
// else is packed anew with the time stamp given (or the local time when
// none), so the same suite and time stamp give the same bytes on any host.
//
// An existing OUT is replaced only when it is empty or holds PACK/tsman.ui;
// a description with any fault writes nothing at all. Packing uses the work
// file "nqc.tmp" in OUT.publish-work, removed with that folder at the end.
#pragma once
#include <string>
#include <vector>

#include "nqbundle.h"

namespace nqpack {

struct PublishResult {
  std::vector<std::string> errors;  // "FILE:LINE: ..." refusals or "OUT: ..." failures
  std::vector<std::string> notes;   // "packed PATH" / "kept PATH", in writing order
  int packed = 0;
  int kept = 0;
};

// Publishes `suiteDir` (with its description file) to `outDir`. `time` is
// the packages' time stamp, or null for the local time now. True on success.
bool PublishSuite(const std::string& suiteDir, const std::string& outDir, const NqkTime* time,
                  PublishResult* result);

}  // namespace nqpack
