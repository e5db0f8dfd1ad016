#include "session_steps.h"

#include "engine_update.h"
#include "installation.h"
#include "manifest.h"
#include "progress_dialog.h"
#include "uninstall_entry.h"

namespace {

constexpr SessionSteps kRealSteps = {
    WriteUninstallEntry,  // WriteUninstallEntry
    PrepareUpdate,        // PrepareUpdate
    UpdateEngineFiles,    // UpdateEngineFiles
    InstallImmediately,   // InstallImmediately
    DownloadPlanFiles,    // DownloadPlanFiles
    InstallDeferred,      // InstallDeferred
    RemoveWorkDirectory,  // RemoveWorkDirectory
    IsEngineUpdateAvailable,  // IsEngineUpdateAvailable
    FetchManifestForCheck,    // FetchManifestForCheck
};

SessionSteps g_activeSteps = kRealSteps;

}  // namespace

const SessionSteps& DefaultSessionSteps() { return kRealSteps; }

const SessionSteps& ActiveSessionSteps() { return g_activeSteps; }

void SetActiveSessionSteps(const SessionSteps* steps) { g_activeSteps = steps ? *steps : kRealSteps; }
