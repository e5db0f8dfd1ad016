#include "file_fetch.h"

#include "debug_output.h"
#include "url_transfer.h"

namespace tess::engine {

namespace {

// The progress notices of one transfer with the window.
class CBindStatus : public TransferObserver {
 public:
  explicit CBindStatus(ProgressSink& progress) : progress_(progress) {}

  bool OnProgress(ULONG progress, ULONG maximum) override {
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

int FetchUrl(ProgressSink& progress, const std::string& url, const std::string& localPath, int showWindow,
             bool dropCachedCopy) {
  TransferResult result;
  if (!showWindow) {
    result = DownloadToFile(url, localPath, dropCachedCopy, nullptr);
  } else {
    CBindStatus status(progress);
    if (!progress.hasWindowObject()) {
      progress.EnablePercent();
      progress.EnsureWindow(showWindow);
    }
    result = DownloadToFile(url, localPath, dropCachedCopy, &status);
  }
  if (result.ok()) return 1;
  tess::DebugLine("[QTESS] FetchUrl failed: " + url + " (" + result.Describe() + ")");
  return 0;
}

}  // namespace tess::engine
