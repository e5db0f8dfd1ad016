#include "progress_dialog.h"

#include <commctrl.h>

#include <climits>
#include <cstdio>

#include "debug_output.h"
#include "down_engine_app.h"
#include "engine_resources.h"
#include "language.h"
#include "trusted_servers.h"
#include "url_transfer.h"

volatile LONG g_downloadCancelled = 0;

namespace {

// The progress bar's class is registered by the common controls library;
// registering twice is harmless.
void RegisterProgressBarClass() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
}

// Runs every message waiting for this thread. A quit message belongs to the
// caller's own loop: it is put back and the pump stops.
void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The progress notices of one transfer with the window.
class CBindStatus : public TransferObserver {
 public:
  explicit CBindStatus(CDownEngineApp& app) : app_(app) {}

  bool OnProgress(ULONG progress, ULONG maximum) override {
    // The only time the window gets its messages during a transfer: it
    // paints here, and a close by the user reaches OnCancel here.
    PumpMessages();
    if (g_downloadCancelled) return false;
    const int total = app_.plan().totalSize();
    // A transfer repeats its completion notice: its size counts once.
    if (app_.continuing() && maximum != 0 && progress == maximum && total > 0 && !counted_) {
      counted_ = true;
      app_.AddDoneSize(maximum);
      const double percent = static_cast<double>(app_.doneSize()) * 100.0 / total;
      SetOverallProgress(app_, percent >= 100.0 ? 100 : static_cast<int>(percent));
    }
    return true;
  }

 private:
  CDownEngineApp& app_;
  bool counted_ = false;
};

}  // namespace

CDownloadDlg::CDownloadDlg(int showWindow, HWND parent) {
  if (!showWindow) return;
  RegisterProgressBarClass();
  Create(theApp.instance(), IDD_PROGRESS_WINDOW, parent);
}

CDownloadDlg::~CDownloadDlg() {
  // Destroyed here, while the object is whole, rather than by the base.
  Close();
}

bool CDownloadDlg::OnInitDialog() {
  LocalizeTexts();
  char text[256] = {};
  LoadStringA(theApp.instance(), IDS_FINDING_UPDATE_FILES, text, sizeof text);
  SetDlgItemTextA(window(), IDC_FILE_NAME, text);
  return true;
}

void CDownloadDlg::LocalizeTexts() {
  if (!window()) return;
  const ProgressWindowTexts texts = ReadProgressWindowTexts(theApp);
  SetWindowTextA(window(), texts.title.c_str());
  SetDlgItemTextA(window(), IDC_HEADING, texts.heading.c_str());
  SetDlgItemTextA(window(), IDC_FILE_NAME_LABEL, texts.fileNameLabel.c_str());
  SetDlgItemTextA(window(), IDC_PROCESSING_LABEL, texts.processingLabel.c_str());
}

void CDownloadDlg::OnCancel() {
  // The cancel box is modal and runs this window's messages: a second close
  // while it is open is the same cancel, not a second box.
  if (cancelling_) return;
  cancelling_ = true;
  theApp.OnUserCancel();
  cancelling_ = false;
  InterlockedExchange(&g_downloadCancelled, 1);
}

void CDownloadDlg::SetFileName(const std::string& name) {
  if (!window()) return;
  SetDlgItemTextA(window(), IDC_FILE_NAME, name.c_str());
  Repaint();
}

void CDownloadDlg::Repaint() {
  if (window()) InvalidateRect(window(), nullptr, TRUE);
}

void CDownloadDlg::ShowPercent(int percent) {
  if (!window()) return;
  SendMessageA(GetDlgItem(window(), IDC_OVERALL_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  char text[16];
  std::snprintf(text, sizeof text, "%d", percent);
  SetDlgItemTextA(window(), IDC_PERCENT, text);
}

void SetOverallProgress(CDownEngineApp& app, int percent) {
  if (!app.showPercent()) return;
  if (CDownloadDlg* dialog = app.progressDialog()) dialog->ShowPercent(percent);
}

int FetchUrl(CDownEngineApp& app, const std::string& url, const std::string& localPath, int showWindow) {
  // One attempt, as ever; a redirect must stay among the trusted servers.
  TransferRequest request;
  request.urls.push_back(url);
  request.path = localPath;
  request.retries = 0;
  request.urlAllowed = [](const std::string& target) { return IsTrustedEngineUrl(target); };
  TransferResult result;
  if (!showWindow) {
    result = Transfer(request, nullptr);
  } else {
    CBindStatus status(app);
    if (!app.progressDialog()) {
      app.EnableShowPercent();
      app.ProgressDialog(showWindow);
    }
    result = Transfer(request, &status);
  }
  if (result.ok()) return 1;
  tess::DebugLine("[QTESS] FetchUrl failed: " + url + " (" + result.Describe() + ")");
  return 0;
}

StepResult DownloadPlanFiles(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                             int showWindow) {
  CDownloadDlg& dialog = app.ProgressDialog(showWindow);
  app.EnableShowPercent();
  const DownloadPlan& plan = app.plan();
  for (size_t i = 0; i < plan.size(); ++i) {
    const std::string& package = plan.packageNames()[i];
    if (showWindow) dialog.SetFileName(plan.targetNames()[i]);
    if (!FetchUrl(app, url + "/PACK/" + package, workDir + "\\" + package, showWindow)) {
      // What was fetched stays in the work directory.
      app.DestroyProgressDialog();
      return StepResult::Failure(kDownloadErrorMessage, "a planned package could not be downloaded");
    }
  }
  if (showWindow) dialog.Repaint();
  return StepResult::Success();
}
