// The progress window `CDownloadDlg` (dialog template 9000) and the session's
// ProgressSink built on it: the window's texts, file name and overall
// percentage, the pump that runs its messages during transfers, and the
// cancel flag that a close by the user sets.
//
// Everything runs on the session's thread: the window belongs to it and gets
// its messages only while a transfer with the window reports progress.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "progress_sink.h"
#include "template_dialog.h"

namespace tess::engine {

class CDownloadDlg : public tess::TemplateDialog {
 public:
  // What the window needs from its session.
  struct Setup {
    HINSTANCE instance = nullptr;  // the engine's module: the template and strings
    std::string custom;            // the Custom suffix of the text keys
    std::string languageFile;      // where the texts are read
    std::function<void()> onCancel;  // the user closed the window
  };
  // Creates the window at once (visible, texts from the language file, the
  // file-name text "Finding Update files.") when showWindow is non-zero;
  // with 0 the object exists without a window. `parent` is always null.
  CDownloadDlg(int showWindow, HWND parent, Setup setup);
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
  // cancel (the "STR_104" box when DownMsg is "TRUE"). The window stays open.
  void OnCancel() override;

 private:
  Setup setup_;
  std::string m_sErrorText;
  bool cancelling_ = false;  // a cancel box is open
};

// The session's progress: the window object (made on first use, destroyed at
// the end of each run), the done size, the percentage display and the cancel
// flag. The cancel flag is 0 at load and, once the user closes the window,
// stays set while the library is loaded: every later transfer with the
// window fails at its first notice.
class ProgressReporter : public ProgressSink {
 public:
  struct Session {
    std::function<int()> totalSize;    // the planned total
    std::function<bool()> continuing;  // no step has failed yet
  };
  ProgressReporter(CDownloadDlg::Setup window, Session session);

  // --- ProgressSink ---
  void EnsureWindow(int showWindow) override;
  bool hasWindowObject() const override { return dialog_ != nullptr; }
  void EnablePercent() override { showPercent_ = true; }
  void ShowFileName(const std::string& name) override;
  void Repaint() override;
  bool PumpDuringTransfer() override;
  void AddCompletedTransfer(unsigned long bytes) override;
  HWND window() const override;
  void SetErrorText(const std::string& text) override;

  // Destroys the window object, if any (the end of every run).
  void Close() { dialog_.reset(); }
  // Starts a run: done size 0 and the percentage display off.
  void StartRun() {
    doneSize_ = 0;
    showPercent_ = false;
  }
  void Cancel() { InterlockedExchange(&cancelled_, 1); }

  CDownloadDlg* dialog() const { return dialog_.get(); }
  int doneSize() const { return doneSize_; }
  bool showPercent() const { return showPercent_; }

 private:
  CDownloadDlg::Setup windowSetup_;
  Session session_;
  std::unique_ptr<CDownloadDlg> dialog_;
  int doneSize_ = 0;
  bool showPercent_ = false;
  volatile LONG cancelled_ = 0;
};

}  // namespace tess::engine
