// Engine files: the replacement of the engine files that the pre-check
// planned (those of the product configuration whose installed copy is
// missing or differs), "EngineVer", and the engine part of the availability
// query.
#pragma once
#include <string>

#include "step_context.h"
#include "step_result.h"

namespace tess::engine {

// Writes the plan's engine version as "EngineVer" (REG_SZ with its
// terminating zero) under the suite's key before any file is replaced, then,
// for each planned engine file in order, fetches "/<server folder>/<package>"
// from the engine server (with the progress window when ctx.showProgress is
// non-zero, the target name shown) and puts it in place through the file
// pipeline: checked, unpacked beside the installed file, verified against its
// line, and moved over it in one step.
//   - A file in use (sharing or lock violation, access denied) is staged as
//     "<installDir>\$<target>" with a pending move in "tspend.cfg" and the
//     debug line "[QTESS] engine file in use, staged: <staged path>".
//   - In copy-down mode every engine file is staged that way (without the
//     debug line).
// Fails, leaving the files replaced so far and the rest untouched, with
//   "STR_106" the pre-check read no engine descriptor, the package library
//             cannot be loaded ("nqbundle.dll loading error."), a fetched
//             file is no package ("Error(engine file) : NqIsPackUI"), its
//             entry is not the target, it cannot be unpacked, or its bytes
//             are not the line's ("Error(engine file) : NqUnpackUI");
//   "STR_107" a fetch fails ("Error(engine file) : UrlDownload");
//   "STR_108" a fetched file is missing, or a file can be neither replaced
//             nor staged.
// Reports a placed file when it replaced or staged one (also before failing).
StepResult UpdateEngineFiles(StepContext& ctx);

// The engine part of NqIsExistUpdate: fetches "<UrlEngine>/engine.ui" (the
// cached copy kept) and the product configuration it names into the work
// folder, and answers 1 when an engine file is missing or differs, else 0
// (also when it cannot be told). Shows nothing, changes no session flag, and
// removes the work folder afterwards, whatever the outcome. Debug lines name
// what failed: "Error(engine.ui) : UrlDownload", "Error(engine.ui) :
// NqIsPackUI", "Error(engine.ui) : NqUnpackUI", "Error(tsprod.ui) :
// UrlDownload", "Error(tsprod.ui) : NqIsPackUI", "Error(tsprod.ui) :
// NqUnpackUI", "nqbundle.dll loading error.".
int IsEngineUpdateAvailable(StepContext& ctx);

}  // namespace tess::engine
