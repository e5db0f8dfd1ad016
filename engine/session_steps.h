// The steps that an update session calls, as one table. Each update step gets
// the session's StepContext and reports what happened as a StepResult; the
// session decides what follows. The session calls every step through
// ActiveSessionSteps(); in the shipped library the table always holds the real
// steps. A test build of the library may put other steps in, to drive the
// session through outcomes its update server cannot easily produce.
#pragma once
#include <string>

#include "session_settings.h"
#include "step_context.h"
#include "step_result.h"

namespace tess::engine {

struct SessionSteps {
  // Writes the uninstall entry (uninstall_entry.h).
  void (*WriteUninstallEntry)(const SessionSettings& settings, const std::string& systemDir);
  // The signed metadata's refresh before anything else is fetched
  // (signed_metadata.h).
  StepResult (*RefreshSignedMetadata)(StepContext& ctx);
  // The pre-check: work directory, package library, engine descriptors,
  // manifest, the plan (manifest.h).
  StepResult (*PrepareUpdate)(StepContext& ctx);
  // With the signed metadata: every planned package fetched and checked
  // before the first file is placed (file_pipeline.h).
  StepResult (*FetchPackagesAhead)(StepContext& ctx);
  // The engine update (engine_update.h).
  StepResult (*UpdateEngineFiles)(StepContext& ctx);
  // The immediate installation (installation.h).
  StepResult (*InstallImmediately)(StepContext& ctx);
  // Copy-down: download of every planned file (installation.h).
  StepResult (*DownloadPlanFiles)(StepContext& ctx);
  // Copy-down: the deferred installation (installation.h).
  StepResult (*InstallDeferred)(StepContext& ctx);
  // Removal of the work directory (file_system.h); always 1.
  int (*RemoveWorkDirectory)(const std::string& workDir);
  // Availability checks of NqIsExistUpdate: 1 when an update is available,
  // 0 when not or when it cannot be told; they show nothing (engine_update.h,
  // manifest.h).
  int (*IsEngineUpdateAvailable)(StepContext& ctx);
  int (*FetchManifestForCheck)(StepContext& ctx);
};

// The real steps.
const SessionSteps& DefaultSessionSteps();

}  // namespace tess::engine
