// The steps of other parts of the engine that an update session calls, as one
// table. Each update step reports what happened as a StepResult; the session
// decides what follows. The session calls every step through
// ActiveSessionSteps(); in the shipped library the table always holds the real
// steps. A test build of the library may put other steps in, to drive the
// session through outcomes its update server cannot easily produce.
//
// Steps get the session as CDownEngineApp& and use only its public interface;
// their string arguments live in the session's module and are only read.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;
class CDownloadDlg;

struct SessionSteps {
  // Writes the uninstall entry (uninstall_entry.h).
  void (*WriteUninstallEntry)(const CDownEngineApp& app);
  // The pre-check: work directory, package library, engine descriptors,
  // manifest, download plan (manifest.h).
  StepResult (*PrepareUpdate)(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                              const std::string& installDir, int showProgress);
  // The engine update (engine_update.h).
  StepResult (*UpdateEngineFiles)(CDownEngineApp& app, const std::string& engineUrl,
                                  const std::string& installDir, int showProgress);
  // The immediate installation (installation.h).
  StepResult (*InstallImmediately)(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                                   int showProgress);
  // Copy-down: download of every planned file (progress_dialog.h).
  StepResult (*DownloadPlanFiles)(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                                  int showProgress);
  // Copy-down: the deferred installation (installation.h).
  StepResult (*InstallDeferred)(CDownEngineApp& app, CDownloadDlg* dialog, int showProgress);
  // Removal of the work directory (installation.h); always 1.
  int (*RemoveWorkDirectory)(const std::string& workDir);
  // Availability checks of NqIsExistUpdate: 1 when an update is available,
  // 0 when not or when it cannot be told; they show nothing (engine_update.h,
  // manifest.h).
  int (*IsEngineUpdateAvailable)(CDownEngineApp& app);
  int (*FetchManifestForCheck)(CDownEngineApp& app);
};

// The real steps.
const SessionSteps& DefaultSessionSteps();

// The steps the session calls now.
const SessionSteps& ActiveSessionSteps();

// Replaces the steps the session calls; null restores the real ones. The
// table is copied.
void SetActiveSessionSteps(const SessionSteps* steps);
