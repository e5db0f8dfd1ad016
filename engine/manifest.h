// The update manifest ("/PACK/tsman.ui", unpacked to "tsman.cfg") and the
// selection of the files this installation needs; the pre-check that builds
// the plan of an update, and the manifest part of the availability query.
//
// Every fetched configuration package must be a package whose one entry has
// the name the engine expects ("tsman.cfg", "engine.cfg", "tsprod.cfg"); a
// stale copy of that entry from an earlier run is deleted before the fetch,
// so a failed pre-check never leaves an old manifest for the main step.
#pragma once
#include <string>

#include "step_context.h"
#include "step_result.h"

namespace tess::engine {

// The pre-check: creates the install folder (with any missing folder above
// it) and the work folder, loads the package library (held until the
// pre-check ends), fetches and unpacks "/engine.ui" and "/CONFIG/<name>" from
// the engine server and plans the out-of-date engine files when Process is
// set, fetches and unpacks "/PACK/tsman.ui" from the update server (or its
// mirrors), and plans every
// selected manifest file whose installed copy is missing or differs. Fails
// with "STR_106" when the install folder is not a full path, the package
// library cannot be loaded (debug line "nqbundle.dll loading error."), a
// fetched file is no package, holds another entry or cannot be unpacked, or
// the manifest's [FILE] or the product configuration's [ENGINE] section is
// too long to be read whole (profile_section.h, with its debug line); with
// "STR_107" when a fetch fails. An empty plan is no failure.
StepResult PrepareUpdate(StepContext& ctx);

// The manifest part of NqIsExistUpdate: fetches "/PACK/tsman.ui" from the
// update server (the Info value URL; the cached copy is kept) into the work
// folder, and answers 1 when a
// selected file differs from the installed one, else 0 (also when it cannot
// be told, as for a [FILE] section too long to be read whole). Shows nothing; removes the work folder afterwards, whatever the
// outcome. Debug lines "Error(tsman.ui) : NqIsPackUI" and
// "Error(tsman.ui) : NqUnpackUI" name a bad package, "nqbundle.dll loading
// error." a package library that does not load.
int FetchManifestForCheck(StepContext& ctx);

}  // namespace tess::engine
