/*
 * Binds each SessionSteps slot to the real step function and hands out that one constant table.
 */
#include "session_steps.h"

#include "engine_update.h"
#include "file_pipeline.h"
#include "file_system.h"
#include "installation.h"
#include "manifest.h"
#include "signed_metadata.h"
#include "uninstall_entry.h"

namespace tess::engine {

namespace {

// Filled by position: the order must match the members of SessionSteps, and each trailing comment
// names the slot its entry fills.
constexpr SessionSteps kRealSteps = {
    WriteUninstallEntry,      // WriteUninstallEntry
    RefreshSignedMetadata,    // RefreshSignedMetadata
    PrepareUpdate,            // PrepareUpdate
    FetchPackagesAhead,       // FetchPackagesAhead
    UpdateEngineFiles,        // UpdateEngineFiles
    InstallImmediately,       // InstallImmediately
    DownloadPlanFiles,        // DownloadPlanFiles
    InstallDeferred,          // InstallDeferred
    RemoveWorkDirectory,      // RemoveWorkDirectory
    IsEngineUpdateAvailable,  // IsEngineUpdateAvailable
    FetchManifestForCheck,    // FetchManifestForCheck
};

}  // namespace

// A reference to a constant with static storage, so it stays valid as long as the library is
// loaded.
const SessionSteps& DefaultSessionSteps() { return kRealSteps; }

}  // namespace tess::engine
