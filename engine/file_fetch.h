// One fetch of the engine from its server into a local file, with the
// progress window when it is shown: the window's messages run while the
// transfer goes on, a cancel by the user aborts it, and a completed transfer
// moves the overall percentage. Every fetch names where it may come from
// (the server, its mirrors, and which addresses a redirect may lead to) and
// how large it may be.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "progress_sink.h"

namespace tess::engine {

// Where a file comes from: the base URLs to try in order (the server first,
// then its mirrors) and the trust that every redirect target must pass.
struct FetchSource {
  std::vector<std::string> bases;
  std::function<bool(const std::string&)> trusted;
  // Where a fetch that names no local file of its own (the signed
  // metadata's) writes: the install folder's work folder, "" for none.
  std::string workFolder = {};
  // The primary server's base URL ("" when there is none).
  std::string primary() const { return bases.empty() ? std::string() : bases.front(); }
};

// What a fetch may bring.
struct FetchLimits {
  long long maxBytes = -1;       // the bound of the body; -1: none
  long long expectedBytes = 0;   // for the overall deadline; 0: unknown
  bool resumable = false;        // a broken transfer of more than 1 MiB is resumed
  bool dropCachedCopy = true;    // the service's cached copy is dropped first
  bool* tooLarge = nullptr;      // set when the body passed maxBytes (null: not asked)
};

// Fetches "<base><path>" from each base of `source` in turn (each with its
// retries; transfers bounded in time and size, url_transfer.h) into
// `localPath`. With showWindow 0 no window, no percentage and no cancel;
// otherwise the progress window is made when there is none (and the
// percentage display switched on then). 1 on success, else 0 with the debug
// line "[QTESS] FetchUrl failed: <url> (<why>)"; the caller reports it. A
// failed fetch leaves no file at `localPath`.
int FetchUrl(ProgressSink& progress, const FetchSource& source, const std::string& path,
             const std::string& localPath, int showWindow, const FetchLimits& limits);

}  // namespace tess::engine
