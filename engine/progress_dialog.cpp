#include "progress_dialog.h"

#include "down_engine_app.h"

volatile LONG g_downloadCancelled = 0;

CDownloadDlg::CDownloadDlg(int, HWND) {}

CDownloadDlg::~CDownloadDlg() {
  if (window_) DestroyWindow(window_);
}

int FetchUrl(CDownEngineApp&, const std::string&, const std::string&, int) { return 0; }

int DownloadPlanFiles(CDownEngineApp&, const std::string&, const std::string&, int) { return 1; }

void SetOverallProgress(CDownEngineApp&, int) {}
