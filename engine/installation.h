// Installation of planned files: the immediate and the deferred (copy-down)
// installation, and the file helpers the engine shares.
//
// The deferred installation is not built yet: it fails without a message.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;
class CDownloadDlg;

// Fetches, checks, unpacks and places every planned file in turn, in plan
// order, and stops at the first failure:
//   "STR_106" the package library cannot be loaded, a fetched file is not a
//             package, its stored entry is not named as the target, or it
//             cannot be unpacked;
//   "STR_107" a fetch fails ("<url>/PACK/<package>" into the work folder);
//   "STR_108" a fetched package is missing, or the file cannot be put in place.
// Each file is unpacked beside its destination and replaces it in one move, so
// a failure leaves the installed file whole. "USB" entries get a "$" in front
// of their name; an existing "Tsrenew.exe" is never replaced; the five
// fixed-name categories are renamed to their fixed names; "skin.zip" and
// "tsskin.zip" are unpacked by the unzip plug-in once placed. Reports a placed
// file when it put one in place (also before failing). Debug lines: the path of
// each ordinary file placed, "[QTESS] CopyFile Tsrenew.exe" or
// "[QTESS] not CopyFile Tsrenew.exe", and for each fixed-name rename the fixed
// path, then the path of the file renamed to it.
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
