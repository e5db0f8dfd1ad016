// The update manifest ("tsman.ui" unpacked to "tsman.cfg") and the selection
// of the files this installation needs; the pre-check that prepares an update.
//
// Not built yet: the pre-check fails (with the warning of a package library
// that cannot be loaded), the checks find nothing. The interface is the one
// the session uses. The line format and the selection rule need no Windows
// API and belong in files of their own beside the session settings
// (session_settings.h), so that they build natively.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;

// The pre-check: creates the work directory, loads the package library,
// fetches and unpacks the engine descriptors (when Process is set) and the
// manifest, and fills the session's download plan. Fails with "STR_106" when
// the package library cannot be loaded or a fetched file is no package or
// cannot be unpacked, with "STR_107" when a fetch fails. `showProgress` is
// not read.
StepResult PrepareUpdate(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                         const std::string& installDir, int showProgress);

// The manifest part of NqIsExistUpdate: 1 when a selected file differs from the
// installed one, else 0 (also when it cannot be told). Shows nothing.
int FetchManifestForCheck(CDownEngineApp& app);
