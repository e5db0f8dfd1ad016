/*
 * Builds one TransferRequest from a FetchSource and its FetchLimits and runs it. It runs either
 * silently or with CBindStatus passing progress to the ProgressSink, whose pump result decides
 * whether the transfer goes on.
 */
#include "file_fetch.h"

#include "debug_output.h"
#include "url_transfer.h"

namespace tess::engine {

namespace {

// The progress of one fetch with the window.
class CBindStatus : public TransferObserver {
 public:
  explicit CBindStatus(ProgressSink& progress) : progress_(progress) {}

  bool OnProgress(ULONG progress, ULONG maximum) override {
    // A false return from the pump is how a cancel reaches the transfer.
    if (!progress_.PumpDuringTransfer()) return false;
    // A transfer repeats its completion notice: its size counts once.
    if (maximum != 0 && progress == maximum && !counted_) {
      counted_ = true;
      progress_.AddCompletedTransfer(maximum);
    }
    return true;
  }

 private:
  ProgressSink& progress_;
  bool counted_ = false;
};

}  // namespace

int FetchUrl(ProgressSink& progress, const FetchSource& source, const std::string& path,
             const std::string& localPath, int showWindow, const FetchLimits& limits) {
  TransferRequest request;
  // There is one URL per base, in the source's order. For example, bases {A, B} with path "/x"
  // give A/x, then B/x.
  for (const std::string& base : source.bases) request.urls.push_back(base + path);
  request.path = localPath;
  request.maxBytes = limits.maxBytes;
  request.expectedBytes = limits.expectedBytes;
  request.dropCachedCopy = limits.dropCachedCopy;
  request.resumable = limits.resumable;
  request.retries = TransferRetries();
  request.urlAllowed = source.trusted;

  TransferResult result;
  if (!showWindow) {
    result = Transfer(request, nullptr);
  } else {
    CBindStatus status(progress);
    if (!progress.hasWindowObject()) {
      progress.EnablePercent();
      progress.EnsureWindow(showWindow);
    }
    result = Transfer(request, &status);
  }
  if (result.ok()) return 1;
  // *tooLarge is written only on failure, so a caller must start it false.
  if (limits.tooLarge) *limits.tooLarge = result.error == TransferError::kTooLarge;
  // When the result names no URL, the primary base plus path is logged instead.
  const std::string url = result.url.empty() ? source.primary() + path : result.url;
  tess::DebugLine("[QTESS] FetchUrl failed: " + url + " (" + result.Describe() + ")");
  return 0;
}

}  // namespace tess::engine
