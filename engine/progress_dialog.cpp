#include "progress_dialog.h"

#include "debug_output.h"
#include "down_engine_app.h"
#include "url_transfer.h"

volatile LONG g_downloadCancelled = 0;

CDownloadDlg::CDownloadDlg(int, HWND) {}

CDownloadDlg::~CDownloadDlg() {
  if (window_) DestroyWindow(window_);
}

int FetchUrl(CDownEngineApp&, const std::string& url, const std::string& localPath, int) {
  const TransferResult result = DownloadToFile(url, localPath, true, nullptr);
  if (result.ok()) return 1;
  tess::DebugLine("[QTESS] FetchUrl failed: " + url + " (" + result.Describe() + ")");
  return 0;
}

StepResult DownloadPlanFiles(CDownEngineApp& app, const std::string&, const std::string&, int) {
  // Nothing can be fetched yet: the first download fails, as a refused one would.
  app.DestroyProgressDialog();
  return StepResult::Failure(kDownloadErrorMessage, "the transfers are not built yet");
}
