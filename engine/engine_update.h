// Engine files: the replacement of the engine files named by the product
// configuration whose CRC-32 differs, "EngineVer", and the engine part of the
// availability query. The pre-check fetches the engine descriptor
// ("engine.ui" -> "engine.cfg") and the product configuration ("tsprod.cfg")
// beforehand (manifest.h); product_configuration.h reads its lines.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;

// Writes the [UPDATE] Version of "engine.cfg" ("N/A" when it has none) as
// "EngineVer" (REG_SZ with its terminating zero) under the suite's key before
// any file is replaced, then, for each [ENGINE] line in order whose installed
// file "<installDir>\<target>" is missing or differs, fetches
// "<engineUrl>/<server folder>/<package>" (FetchUrl; with the progress window
// when showProgress is non-zero, the target name shown), checks that it is a
// package whose one entry is named as the target, and unpacks it beside the
// installed file, replacing it in one move.
//   - A file in use (sharing or lock violation, access denied) is staged as
//     "<installDir>\$<target>" with a pending move in "tspend.cfg" and the
//     debug line "[QTESS] engine file in use, staged: <staged path>".
//   - In copy-down mode every engine file is staged that way (without the
//     debug line).
// Fails, leaving the files replaced so far and the rest untouched, with
//   "STR_106" no "engine.cfg" or "tsprod.cfg" in the work folder, the package
//             library cannot be loaded ("nqbundle.dll loading error."), a
//             fetched file is no package ("Error(engine file) : NqIsPackUI")
//             or its entry is not the target or cannot be unpacked
//             ("Error(engine file) : NqUnpackUI");
//   "STR_107" a fetch fails ("Error(engine file) : UrlDownload");
//   "STR_108" a fetched file is missing, or a file can be neither replaced nor
//             staged.
// Reports a placed file when it replaced or staged one (also before failing).
StepResult UpdateEngineFiles(CDownEngineApp& app, const std::string& engineUrl, const std::string& installDir,
                             int showProgress);

// The engine part of NqIsExistUpdate: fetches "<UrlEngine>/engine.ui" (the
// cached copy kept) and the product configuration it names into
// "<install directory>\update", and answers 1 when an engine file is missing
// or differs, else 0 (also when it cannot be told). Shows nothing, changes no
// session flag, and removes the work folder afterwards, whatever the outcome.
// Debug lines name what failed: "Error(engine.ui) : UrlDownload",
// "Error(engine.ui) : NqIsPackUI", "Error(engine.ui) : NqUnpackUI",
// "Error(tsprod.ui) : UrlDownload", "Error(tsprod.ui) : NqIsPackUI",
// "Error(tsprod.ui) : NqUnpackUI", "nqbundle.dll loading error.".
int IsEngineUpdateAvailable(CDownEngineApp& app);
