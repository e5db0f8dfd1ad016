// The progress window and the transfers that drive it: the modeless window
// `CDownloadDlg` (dialog template 9000), the transfer-status observer that
// pumps the window's messages, honours the cancel flag and advances the
// overall percentage, and the downloads of planned and engine files.
//
// Everything runs on the session's thread: the window belongs to it and gets
// its messages only while a transfer with the window reports progress.
#pragma once
#include <windows.h>

#include <string>

#include "step_result.h"
#include "template_dialog.h"

class CDownEngineApp;

// The cancel flag: 0 at load, set once the user closes the progress window;
// nothing clears it while the library is loaded. Written with an atomic
// exchange; every later transfer with the window fails at its first notice.
extern volatile LONG g_downloadCancelled;

class CDownloadDlg : public tess::TemplateDialog {
 public:
  // Creates the window at once (visible, texts from the language file, the
  // file-name text "Finding Update files.") when showWindow is non-zero;
  // with 0 the object exists without a window. `parent` is always null.
  CDownloadDlg(int showWindow, HWND parent);
  ~CDownloadDlg() override;  // destroys the window, if any

  // Puts `name` into the file-name text and repaints the whole window.
  void SetFileName(const std::string& name);
  // Repaints the whole window, erasing the background.
  void Repaint();
  // Moves the bar to `percent` (0 to 100) and shows it as "%d" beside it.
  void ShowPercent(int percent);
  // Reads the caption and the three labels from the language file (with the
  // Custom suffix when it is set) and shows them.
  void LocalizeTexts();

  // Filled and shown by the deferred installation when a package cannot be
  // unpacked.
  std::string& errorText() { return m_sErrorText; }

 protected:
  bool OnInitDialog() override;
  // The user closed the window (caption button or system menu): the session's
  // cancel (the "STR_104" box when DownMsg is "TRUE"), then the cancel flag.
  // The window stays open.
  void OnCancel() override;

 private:
  std::string m_sErrorText;
  bool cancelling_ = false;  // a cancel box is open
};

// Downloads `url` into `localPath` (one attempt of Transfer: 2xx, announced
// length, stall limit and deadline; a redirect must lead to a trusted server,
// else the reason is "redirect to an untrusted address"). With showWindow 0
// no window, no percentage and no cancel. Otherwise the progress window
// (created when the session has none, and the percentage display switched on
// then) is pumped at every progress relay,
// the cancel flag aborts the transfer, and a completed transfer adds its size
// once to the session's done size and moves the percentage. 1 on success,
// else 0 with the debug line "[QTESS] FetchUrl failed: <url> (<why>)"; the
// caller reports it.
int FetchUrl(CDownEngineApp& app, const std::string& url, const std::string& localPath, int showWindow);

// Copy-down mode: downloads every planned package from "<url>/PACK/<name>" into
// "<work directory>\<name>", in plan order, showing each target name. Succeeds
// when all were fetched (an empty plan too). The first failed download ends
// the loop: the progress window is destroyed and the step fails with "STR_107"
// (silent in copy-down mode); the packages fetched so far stay.
StepResult DownloadPlanFiles(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                             int showWindow);

// When the session's percentage display is on, shows `percent` in the
// session's progress window (bar and text).
void SetOverallProgress(CDownEngineApp& app, int percent);
