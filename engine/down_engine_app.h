// The update session of the download engine: the one object `theApp`, which
// lives while the library is loaded and carries every piece of state of an
// update from step to step.
//
// Its state comes in three groups: the settings read at load (never changed
// afterwards), the plan that the pre-check builds, and the run state
// (continue flag, installed flag, install and work directories, progress,
// copy-down mode ...). The session alone knows the steps: it hands each a
// StepContext (step_context.h) and turns the StepResult it gets back into its
// continue flag, its installed flag and warning boxes (Conclude).
//
// Construction leaves every flag and counter 0, every string and list empty
// and no progress window; InitInstance (run at load) then reads the settings.
// The session is process-wide and not re-entrant: one call of one entry point
// at a time, on the caller's thread.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "dll_application.h"
#include "language_messages.h"
#include "pending_moves.h"
#include "plugin_binding.h"
#include "progress_dialog.h"
#include "session_settings.h"
#include "session_steps.h"
#include "step_context.h"
#include "step_result.h"
#include "update_plan.h"

namespace tess::engine {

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

  // The steps the session calls; null restores the real ones (the tests'
  // build of the library replaces them). The table is copied.
  void SetSteps(const SessionSteps* steps) { m_steps = steps ? *steps : DefaultSessionSteps(); }
  // The progress window object, made on first use (with a window when
  // showWindow is non-zero); destroyed at the end of every run.
  void CreateProgressDialog(int showWindow) { m_progress->EnsureWindow(showWindow); }

 private:
  // Tests' build only (engine/tests/engine_seam.cpp): reads the state.
  friend struct SessionInspector;

  // The start of every entry point's call. Callers load the library, call it
  // and free it; but once a download call was left behind the library stays
  // loaded for the rest of the process (url_transfer.h), and a caller's next
  // load finds it as the last call left it. Such a call starts as after a new
  // load: run state cleared and the settings read again.
  void StartCall();
  // The context the steps of this call get: files come from `sourceUrl` (and
  // the mirrors an administrator names for it) and `engineUrl`.
  StepContext Context(int showProgress, const std::string& sourceUrl, const std::string& engineUrl);
  // Takes a step's result: records a placed file in the installed flag and,
  // on failure, shows the step's warning and clears the continue flag. The
  // only place the continue flag is cleared. Returns result.ok.
  bool Conclude(const StepResult& result);
  // The main step: installs the planned files (immediately, or downloads them
  // all and installs them deferred in copy-down mode), removes the work
  // directory and destroys the progress window. 1 on success, else 0.
  int RunUpdate(StepContext& ctx);
  // Writes "Update" ("TRUE"/"FALSE" from the installed flag) into the Info record.
  void RecordUpdateResult();
  // The self-closing completion box with the texts of "tsmsg.txt".
  void ShowCompletionBox();

  SessionSteps m_steps = DefaultSessionSteps();

  // Settings read at load.
  SessionSettings m_settings;
  std::string m_szSystemDir;
  std::string m_sLanFile;

  // The plan.
  UpdatePlan m_plan;

  // Run state.
  int m_bUserStopped = 0;         // user cancelled while DownMsg was "TRUE"
  int m_bContinue = 0;            // 1 while no step has reported an error
  PackageLibrary m_packer;        // the loaded package library, or none
  int m_bInstalled = 0;           // a file has been put in place; recorded as "Update"
  std::unique_ptr<ProgressReporter> m_progress;  // the progress window, done size, cancel flag
  std::string m_sWorkDir;         // "<install directory>\update"
  std::string m_sLocalDir;        // the install directory the caller passed
  PendingMoveList m_pendingMoves; // copy-down's pending-move list
  SignedMetadata m_metadata;      // this call's verified signed metadata
  int m_bCopyDown = 0;            // copy-down mode
  const char* m_lastFailure = nullptr;  // why the last failed step failed
  int m_nCalls = 0;               // entry-point calls since the library was attached
};

}  // namespace tess::engine
