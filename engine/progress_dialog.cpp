#include "progress_dialog.h"

#include <commctrl.h>

#include <climits>
#include <cstdio>

#include "engine_resources.h"
#include "language.h"

namespace tess::engine {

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

}  // namespace

CDownloadDlg::CDownloadDlg(int showWindow, HWND parent, Setup setup) : setup_(std::move(setup)) {
  if (!showWindow) return;
  RegisterProgressBarClass();
  Create(setup_.instance, IDD_PROGRESS_WINDOW, parent);
}

CDownloadDlg::~CDownloadDlg() {
  // Destroyed here, while the object is whole, rather than by the base.
  Close();
}

bool CDownloadDlg::OnInitDialog() {
  LocalizeTexts();
  char text[256] = {};
  LoadStringA(setup_.instance, IDS_FINDING_UPDATE_FILES, text, sizeof text);
  SetDlgItemTextA(window(), IDC_FILE_NAME, text);
  return true;
}

void CDownloadDlg::LocalizeTexts() {
  if (!window()) return;
  const ProgressWindowTexts texts = ReadProgressWindowTexts(setup_.custom, setup_.languageFile);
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
  if (setup_.onCancel) setup_.onCancel();
  cancelling_ = false;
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

ProgressReporter::ProgressReporter(CDownloadDlg::Setup window, Session session)
    : windowSetup_(std::move(window)), session_(std::move(session)) {
  // The window's close ends with the cancel flag, after the session's own
  // cancel has shown its box.
  const std::function<void()> sessionCancel = windowSetup_.onCancel;
  windowSetup_.onCancel = [this, sessionCancel] {
    if (sessionCancel) sessionCancel();
    Cancel();
  };
}

void ProgressReporter::EnsureWindow(int showWindow) {
  if (!dialog_) dialog_.reset(new CDownloadDlg(showWindow, nullptr, windowSetup_));
}

void ProgressReporter::ShowFileName(const std::string& name) {
  if (dialog_) dialog_->SetFileName(name);
}

void ProgressReporter::Repaint() {
  if (dialog_) dialog_->Repaint();
}

bool ProgressReporter::PumpDuringTransfer() {
  // The only time the window gets its messages during a transfer: it paints
  // here, and a close by the user reaches OnCancel here.
  PumpMessages();
  return cancelled_ == 0;
}

void ProgressReporter::AddCompletedTransfer(unsigned long bytes) {
  const int total = session_.totalSize();
  if (!session_.continuing() || bytes == 0 || total <= 0) return;
  const long long sum = static_cast<long long>(doneSize_) + static_cast<long long>(bytes);
  doneSize_ = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  if (!showPercent_ || !dialog_) return;
  const double percent = static_cast<double>(doneSize_) * 100.0 / total;
  dialog_->ShowPercent(percent >= 100.0 ? 100 : static_cast<int>(percent));
}

HWND ProgressReporter::window() const { return dialog_ ? dialog_->window() : nullptr; }

void ProgressReporter::SetErrorText(const std::string& text) {
  if (dialog_) dialog_->errorText() = text;
}

}  // namespace tess::engine
