// Installation of planned files: the immediate and the deferred (copy-down)
// installation, and the file helpers the engine shares.
//
// Not built yet: both installations fail (the package library cannot be
// loaded). FileExists and RemoveWorkDirectory are complete.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;
class CDownloadDlg;

// Fetches, unpacks and places every planned file in turn and stops at the
// first failure: "STR_106" when the package library cannot be loaded or a
// package cannot be checked or unpacked, "STR_107" when a fetch fails,
// "STR_108" when a fetched package is missing. Reports a placed file when it
// put one in place (also before failing).
StepResult InstallImmediately(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                              int showProgress);

// Copy-down mode, after DownloadPlanFiles: places every planned file under its
// "$" name and records the pending moves. `dialog` (may be null) owns the
// error box of a package that cannot be unpacked. Fails without a warning of
// its own when any planned file could not be placed.
StepResult InstallDeferred(CDownEngineApp& app, CDownloadDlg* dialog, int showProgress);

// Deletes the work directory with everything in it, silently. Only a full path
// ("X:\..." or "\\server\share\...") without wild cards is deleted, so that an
// empty or relative install directory can never remove an unrelated folder.
// Always returns 1.
int RemoveWorkDirectory(const std::string& workDir);

// Non-zero when a file or folder of exactly this path exists. A path with wild
// cards ("*", "?") names no single file and gives 0.
int FileExists(const std::string& path);
