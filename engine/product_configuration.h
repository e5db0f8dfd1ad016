// The product configuration ("tsprod.cfg" in the work folder, unpacked by the
// pre-check): its [ENGINE] lines, which engine files are out of date, and the
// product-configuration step that adds their sizes to the planned total.
#pragma once
#include <functional>
#include <string>

#include "engine_line.h"
#include "step_result.h"

class CDownEngineApp;

// Calls `take` with every [ENGINE] line of "<workDir>\tsprod.cfg" that keeps
// the format (engine_line.h), in file order, until it returns false. A line
// that does not is skipped with the debug line
//   [QTESS] skipped engine line "<text>": <why>
// A missing file or section has no lines.
void ForEachEngineLine(const std::string& workDir, const std::function<bool(const EngineLine&)>& take);

// "<installDir>\<target name>" of an engine line.
std::string InstalledEnginePath(const std::string& installDir, const EngineLine& line);

// Adds the size of every engine line whose installed file is missing or whose
// CRC-32 text differs (InstalledFileDiffers) to the session's planned total.
// Reports nothing and always succeeds; a missing "tsprod.cfg", an empty
// section or a package library that cannot be loaded add nothing.
StepResult RunProductConfigurationStep(CDownEngineApp& app, const std::string& installDir);
