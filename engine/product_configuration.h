// The engine descriptor ("engine.cfg") and the product configuration
// ("tsprod.cfg") in the work folder, unpacked by the pre-check: the descriptor's
// two values, the [ENGINE] lines, and the planning of the engine files that
// are out of date.
#pragma once
#include <functional>
#include <string>

#include "engine_line.h"
#include "step_context.h"

namespace tess::engine {

// [UPDATE] Version of "<workDir>\engine.cfg" (up to 259 characters; "N/A"
// when missing) and [PRODUCT] "Tessarin Suite", the product-configuration
// package's name ("tsprod.ui" when missing).
struct EngineDescriptor {
  std::string version;
  std::string productConfiguration;
};
EngineDescriptor ReadEngineDescriptor(const std::string& workDir);

// True for a product-configuration name the engine fetches: it comes from a
// server, names a file in the work folder and is fetched from
// "<engine URL>/CONFIG/<name>", so it is a plain file name
// (tess::IsPlainFileName) and URL-safe (tess::IsUrlSafeName).
bool IsProductConfigurationName(const std::string& name);

// Calls `take` with every [ENGINE] line of "<workDir>\tsprod.cfg" that keeps
// the format (engine_line.h), in file order, until it returns false. A line
// that does not is skipped with the debug line
//   [QTESS] skipped engine line "<text>": <why>
// A missing file or section has no lines. Returns false, without calling
// `take`, when the section is too long to be read whole (profile_section.h).
bool ForEachEngineLine(const std::string& workDir, const std::function<bool(const EngineLine&)>& take);

// The product-configuration step: plans every engine file whose installed
// copy "<install folder>\<target>" is missing or differs, adding its size to
// the planned total. The package library must be loaded. False, with nothing
// planned, when the [ENGINE] section is too long to be read whole.
bool PlanEngineFiles(StepContext& ctx);

// 1 when some engine line's installed file is missing or differs, else 0
// (also when the [ENGINE] section is too long to be read whole). The package
// library must be loaded.
int AnyEngineFileDiffers(StepContext& ctx);

}  // namespace tess::engine
