// Engine files and the product configuration: the engine descriptor
// ("engine.ui" -> "engine.cfg"), the product configuration ("tsprod.cfg"), the
// replacement of engine files whose CRC-32 differs, and "EngineVer".
//
// Not built yet: the engine update fails, the availability check finds
// nothing. The interface is the one the session and the pre-check use.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;

// Replaces the engine files whose CRC-32 differs and records "EngineVer".
// Fails with "STR_106" when "engine.cfg" or "tsprod.cfg" is missing from the
// work directory, the package library cannot be loaded or a package cannot be
// unpacked, "STR_107" when a fetch fails, "STR_108" when a fetched file is
// missing. Reports a placed file when it replaced one (also before failing).
StepResult UpdateEngineFiles(CDownEngineApp& app, const std::string& engineUrl, const std::string& installDir,
                             int showProgress);

// 1 when the engine server offers a changed engine file, else 0 (also when it
// cannot be told). Shows nothing.
int IsEngineUpdateAvailable(CDownEngineApp& app);
