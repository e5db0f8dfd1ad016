// Engine files and the product configuration: the engine descriptor
// ("engine.ui" -> "engine.cfg"), the product configuration ("tsprod.cfg"), the
// replacement of engine files whose CRC-32 differs, and "EngineVer".
//
// Not built yet: nothing is added, replaced or found. The interface is the one
// the session and the pre-check use.
#pragma once
#include <string>

class CDownEngineApp;

// Adds the sizes of the engine files that must be replaced to app.m_nTotalSize.
void ApplyProductConfiguration(CDownEngineApp& app, const std::string& installDir);

// Replaces the engine files whose CRC-32 differs and records "EngineVer".
// 1 on success; 0 on failure, with the warning shown and app.m_bContinue cleared.
int UpdateEngineFiles(CDownEngineApp& app, const std::string& engineUrl, const std::string& installDir,
                      int showProgress);

// 1 when the engine server offers a changed engine file, else 0. Shows nothing.
int IsEngineUpdateAvailable(CDownEngineApp& app);
