// The update manifest ("/PACK/tsman.ui", unpacked to "tsman.cfg") and the
// selection of the files this installation needs; the pre-check that prepares
// an update and the manifest part of the availability query.
//
// Every fetched archive must be a package whose one entry has the name the
// engine expects ("tsman.cfg", "engine.cfg", "tsprod.cfg"); a stale copy of
// that entry from an earlier run is deleted before the fetch, so a failed
// pre-check never leaves an old manifest for the main step.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;

// The pre-check: creates the work folder "<installDir>\update", loads the
// package library (held until the pre-check ends, the selection included),
// fetches and unpacks "<engineUrl>/engine.ui" and "<engineUrl>/CONFIG/<name>"
// and runs the product-configuration step when Process is set, fetches and
// unpacks "<url>/PACK/tsman.ui", and fills the session's download plan
// (SelectManifestFiles). Fails with "STR_106" when the install folder is not
// a full path, the package library cannot be loaded (debug line "nqbundle.dll
// loading error.") or a fetched file is no package, holds another entry or
// cannot be unpacked; with "STR_107" when a fetch fails. `showProgress` is
// not read. An empty plan is no failure.
StepResult PrepareUpdate(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                         const std::string& installDir, int showProgress);

// Runs SelectManifestFiles; 1 when the plan holds at least one file afterwards.
int LoadManifest(CDownEngineApp& app, const std::string& workDir);

// Reads section [FILE] of "<workDir>\tsman.cfg" and hands every line the
// selection rule takes to the needs-update test (needs_update.h), in file
// order. A line that does not keep the format, or names a file that is not a
// plain file name, is skipped with a debug line naming it and why. The system
// language is determined once per call. Always 1.
int SelectManifestFiles(CDownEngineApp& app, const std::string& workDir);

// The manifest part of NqIsExistUpdate: fetches "<Info URL>/PACK/tsman.ui"
// (the cached copy is kept) into "<install directory>\update", and answers 1
// when a selected file differs from the installed one, else 0 (also when it
// cannot be told). Shows nothing and leaves the continue flag alone; removes
// the work folder afterwards, whatever the outcome. Debug lines
// "Error(tsman.ui) : NqIsPackUI" and "Error(tsman.ui) : NqUnpackUI" name a bad
// package, "nqbundle.dll loading error." a package library that does not load.
int FetchManifestForCheck(CDownEngineApp& app);

// As SelectManifestFiles, with the check-only twin of the needs-update test
// and the updater's line taken by its category: 1 at the first selected line
// whose file differs, else 0.
int CheckManifestFiles(CDownEngineApp& app, const std::string& workDir);
