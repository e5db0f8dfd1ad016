#include "progress_dialog.h"

#include "down_engine_app.h"

volatile LONG g_downloadCancelled = 0;

CDownloadDlg::CDownloadDlg(int, HWND) {}

CDownloadDlg::~CDownloadDlg() {
  if (window_) DestroyWindow(window_);
}

int FetchUrl(CDownEngineApp&, const std::string&, const std::string&, int) { return 0; }

StepResult DownloadPlanFiles(CDownEngineApp& app, const std::string&, const std::string&, int) {
  // Nothing can be fetched yet: the first download fails, as a refused one would.
  app.DestroyProgressDialog();
  return StepResult::Failure(kDownloadErrorMessage, "the transfers are not built yet");
}
