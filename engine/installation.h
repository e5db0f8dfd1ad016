// Installation of planned files: the needs-update test that fills the download
// plan, the immediate and the deferred (copy-down) installation, the
// pending-move list, skin archives, and the file helpers the engine shares.
//
// Not built yet: nothing is planned or installed (an empty plan installs
// successfully). FileExists and RemoveWorkDirectory are complete.
#pragma once
#include <string>

class CDownEngineApp;
class CDownloadDlg;

// Plans the file (appends to the download plan and adds `size` to
// app.m_nTotalSize) when its installed copy is missing or its CRC-32 differs.
void NeedsUpdate(CDownEngineApp& app, const std::string& targetName, const std::string& expectedCrc,
                 const std::string& destType, const std::string& packageName,
                 const std::string& category, const std::string& size);

// The check-only twin: 1 when the file would be planned, else 0. Plans nothing.
int CheckNeedsUpdate(CDownEngineApp& app, const std::string& targetName, const std::string& expectedCrc,
                     const std::string& destType, const std::string& packageName,
                     const std::string& category);

// Fetches, unpacks and places every planned file in turn. 1 when all were put
// in place; 0 at the first failure, with its warning shown and
// app.m_bContinue cleared. Sets app.m_bInstalled for every file placed.
int InstallImmediately(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                       int showProgress);

// Copy-down mode, after DownloadPlanFiles: places every planned file under its
// "$" name and records the pending moves. `dialog` (may be null) owns the
// error box. 1 when every planned file was placed, else 0.
int InstallDeferred(CDownEngineApp& app, CDownloadDlg* dialog, int showProgress);

// Appends one section (FROM, TO) to "<install directory>\tspend.cfg".
void RecordPendingMove(CDownEngineApp& app, const std::string& finalPath, const std::string& currentPath);

// Unpacks a skin archive into `installDir` with the unzip plug-in. 1 on success.
int UnpackSkinArchive(CDownEngineApp& app, const std::string& archive, const std::string& installDir);

// Deletes the work directory with everything in it, silently. Only a full path
// ("X:\..." or "\\server\share\...") without wild cards is deleted, so that an
// empty or relative install directory can never remove an unrelated folder.
// Always returns 1.
int RemoveWorkDirectory(const std::string& workDir);

// Non-zero when a file or folder of exactly this path exists. A path with wild
// cards ("*", "?") names no single file and gives 0.
int FileExists(const std::string& path);
