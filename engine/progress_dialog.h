// The progress window and the transfers that drive it: the modeless window
// `CDownloadDlg` (dialog template 9000), the transfer-status callback, and the
// downloads of planned and engine files.
//
// Not built yet: the window object exists without a window, FetchUrl and
// DownloadPlanFiles fail. The interface is the one the session uses.
#pragma once
#include <windows.h>

#include <string>

#include "step_result.h"

class CDownEngineApp;

// The cancel flag: 0 at load, set once the user closes the progress window.
extern volatile LONG g_downloadCancelled;

class CDownloadDlg {
 public:
  // Creates the window at once (visible) when showWindow is non-zero; with 0
  // the object exists without a window. `parent` is always null.
  CDownloadDlg(int showWindow, HWND parent);
  ~CDownloadDlg();  // destroys the window, if any
  CDownloadDlg(const CDownloadDlg&) = delete;
  CDownloadDlg& operator=(const CDownloadDlg&) = delete;

  // The window, or null when the object has none.
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Downloads `url` into `localPath`; with showWindow the progress window shows
// the transfer and can cancel it. 1 on success, else 0 (the caller reports it).
int FetchUrl(CDownEngineApp& app, const std::string& url, const std::string& localPath, int showWindow);

// Copy-down mode: downloads every planned package from "<url>/PACK/<name>" into
// the work directory. Succeeds when all were fetched (an empty plan too); fails
// with "STR_107" (silent in copy-down mode) and the progress window destroyed.
StepResult DownloadPlanFiles(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                             int showWindow);
