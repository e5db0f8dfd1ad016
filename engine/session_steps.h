// The steps of other parts of the engine that an update session calls, as one
// table. The session calls every step through ActiveSessionSteps(); in the
// shipped library the table always holds the real steps. A test build of the
// library may put other steps in, to drive the session through outcomes its
// update server cannot easily produce.
#pragma once
#include <string>

class CDownEngineApp;
class CDownloadDlg;

struct SessionSteps {
  // Writes the uninstall entry (run_settings.h).
  void (*WriteUninstallEntry)(CDownEngineApp& app);
  // The pre-check; clears app.m_bContinue on failure (manifest.h).
  void (*PrepareUpdate)(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                        const std::string& installDir, int showProgress);
  // The engine update; clears app.m_bContinue on failure (engine_update.h).
  int (*UpdateEngineFiles)(CDownEngineApp& app, const std::string& engineUrl,
                           const std::string& installDir, int showProgress);
  // The immediate installation (installation.h).
  int (*InstallImmediately)(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                            int showProgress);
  // Copy-down: download of every planned file (progress_dialog.h).
  int (*DownloadPlanFiles)(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                           int showProgress);
  // Copy-down: the deferred installation (installation.h).
  int (*InstallDeferred)(CDownEngineApp& app, CDownloadDlg* dialog, int showProgress);
  // Removal of the work directory (installation.h).
  int (*RemoveWorkDirectory)(const std::string& workDir);
  // Availability checks of NqIsExistUpdate (engine_update.h, manifest.h).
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
