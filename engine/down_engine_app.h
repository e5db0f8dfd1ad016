// The update session of the download engine: the one object `theApp`, which
// lives while the library is loaded and carries every piece of state of an
// update from step to step.
//
// Its state comes in three groups: the settings read at load (never changed
// afterwards), the download plan that the pre-check fills, and the run state
// (continue flag, installed flag, install and work directories, progress
// window, copy-down mode ...). Steps read the settings and the plan and report
// what happened as a StepResult; the session alone turns results into its
// continue flag, its installed flag and warning boxes (Conclude).
//
// Construction leaves every flag and counter 0, every string and list empty
// and no progress window; InitInstance (run at load) then reads the settings.
// The session is process-wide and not re-entrant: one call of one entry point
// at a time, on the caller's thread.
#pragma once
#include <windows.h>

#include <climits>
#include <memory>
#include <string>

#include "dll_application.h"
#include "download_plan.h"
#include "language_messages.h"
#include "progress_dialog.h"
#include "scoped_handle.h"
#include "session_settings.h"
#include "step_result.h"

class CDownEngineApp : public tess::DllApplication {
 public:
  CDownEngineApp();
  ~CDownEngineApp() override;

  // The settings reader, run at load under the loader lock: clears the run
  // state, reads the sixteen Info values, chooses the language file and reads
  // the system directory. Loads no library. Always succeeds.
  bool InitInstance() override;

  // Bodies of the exported entry points (exports.cpp adds the C interface).
  int HttpDownload(const std::string& url, const std::string& installDir, int showProgress);
  int HttpCopyDown(const std::string& url, const std::string& installDir, int showProgress);
  int IsExistUpdate(const std::string& installDir);

  // Warning box (caption "Tessarin Suite") with the text of `message` in
  // section [LANGUAGE] of the language file, its built-in text when the file
  // has none. Shows nothing after the user cancelled, when DownMsg is not
  // "TRUE", or in copy-down mode. Does not touch the continue flag.
  void ShowWarning(const LanguageMessage& message);

  // Deletes "<install directory>\Tswarden.exe" when UpdateType is exactly
  // "1"; otherwise does nothing. A missing file is no error.
  void RemoveAgentOnFailure();

  // The user closed the progress window: with DownMsg "TRUE" the "STR_104"
  // warning is shown and the session stops (continue flag cleared, later
  // warnings silent). The transfer that was running fails on its own.
  void OnUserCancel();

  // --- For the steps. ---
  const SessionSettings& settings() const { return m_settings; }
  const std::string& systemDir() const { return m_szSystemDir; }     // the Windows system directory
  const std::string& languageFile() const { return m_sLanFile; }     // full path of the language file
  const std::string& localDir() const { return m_sLocalDir; }        // the install directory passed in
  const std::string& workDir() const { return m_sWorkDir; }          // "<install directory>\update"
  bool copyDown() const { return m_bCopyDown != 0; }
  // Copy-down's pending-move list "<install directory>\tspend.cfg": the next
  // move number (1 for the first move of each copy-down run), remembering the
  // list's path. pending_moves.h writes the records.
  int NextPendingMove(const std::string& pendingFile) {
    m_sPendingFile = pendingFile;
    return ++m_nPending;
  }
  DownloadPlan& plan() { return m_plan; }
  const DownloadPlan& plan() const { return m_plan; }
  // The loaded package library, or none (plugin_binding.h loads and releases it).
  tess::ScopedLibrary& packerModule() { return m_hPacker; }
  // The progress window object, created on first use (with a window when
  // showWindow is non-zero); the session destroys it at the end of a run.
  CDownloadDlg& ProgressDialog(int showWindow);
  CDownloadDlg* progressDialog() const { return m_pProgressDlg.get(); }
  void DestroyProgressDialog();

  // --- For the transfers (progress_dialog.h). ---
  bool continuing() const { return m_bContinue != 0; }
  // Bytes of the transfers with the window completed so far.
  int doneSize() const { return m_nDoneSize; }
  // Adds a completed transfer's size (the sum is held at INT_MAX).
  void AddDoneSize(unsigned long bytes) {
    const long long sum = static_cast<long long>(m_nDoneSize) + static_cast<long long>(bytes);
    m_nDoneSize = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
  }
  // The overall percentage display; once on, it stays on.
  bool showPercent() const { return m_bShowPercent != 0; }
  void EnableShowPercent() { m_bShowPercent = 1; }

 private:
  // Tests' build only (engine/tests/engine_seam.cpp): reads the state.
  friend struct SessionInspector;

  // Takes a step's result: records a placed file in the installed flag and,
  // on failure, shows the step's warning and clears the continue flag. The
  // only place the continue flag is cleared. Returns result.ok.
  bool Conclude(const StepResult& result);
  // The main step: installs the planned files (immediately, or downloads them
  // all and installs them deferred in copy-down mode), removes the work
  // directory and destroys the progress window. 1 on success, else 0.
  int RunUpdate(const std::string& url, int showProgress);
  // Writes "Update" ("TRUE"/"FALSE" from the installed flag) into the Info record.
  void RecordUpdateResult();
  // The self-closing completion box with the texts of "tsmsg.txt".
  void ShowCompletionBox();

  // Settings read at load.
  SessionSettings m_settings;
  std::string m_szSystemDir;
  std::string m_sLanFile;

  // The download plan.
  DownloadPlan m_plan;

  // Run state.
  int m_bUserStopped = 0;       // user cancelled while DownMsg was "TRUE"
  int m_bContinue = 0;          // 1 while no step has reported an error
  tess::ScopedLibrary m_hPacker;  // the loaded package library, or none
  int m_bInstalled = 0;         // a file has been put in place; recorded as "Update"
  int m_nDoneSize = 0;          // bytes of the downloads completed so far
  std::unique_ptr<CDownloadDlg> m_pProgressDlg;  // the progress window object, or none
  std::string m_sWorkDir;       // "<install directory>\update"
  int m_bShowPercent = 0;       // the overall percentage display is active
  std::string m_sLocalDir;      // the install directory the caller passed
  std::string m_sPendingFile;   // path of the copy-down pending-move list
  int m_nPending = 0;           // pending moves recorded so far
  int m_bCopyDown = 0;          // copy-down mode
  const char* m_lastFailure = nullptr;  // why the last failed step failed
};

extern CDownEngineApp theApp;
