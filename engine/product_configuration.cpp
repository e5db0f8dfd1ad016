/*
 * Reads the two values of "engine.cfg" and walks the [ENGINE] lines of "tsprod.cfg" through a
 * callback, then uses that walk both to plan out-of-date engine files and to test whether any
 * engine file differs. ForEachEngineLine is the shared path: ReadSectionLines gives the raw lines,
 * ParseEngineLine drops malformed ones, and the callback decides whether to go on. Both users
 * compare installed files with the package library's functions from ctx.packer.
 */
#include "product_configuration.h"

#include <windows.h>

#include "debug_output.h"
#include "needs_update.h"
#include "path_rules.h"
#include "profile_section.h"
#include "url_safe_name.h"

namespace tess::engine {

EngineDescriptor ReadEngineDescriptor(const std::string& workDir) {
  const std::string file = workDir + "\\engine.cfg";
  char version[260] = {};
  // The 260-character buffer caps the value at 259 characters; "N/A" comes back when the key or
  // file is missing.
  GetPrivateProfileStringA("UPDATE", "Version", "N/A", version, sizeof(version), file.c_str());
  char name[260] = {};
  GetPrivateProfileStringA("PRODUCT", "Tessarin Suite", "tsprod.ui", name, sizeof(name), file.c_str());
  return EngineDescriptor{version, name};
}

bool IsProductConfigurationName(const std::string& name) {
  return tess::IsPlainFileName(name) && tess::IsUrlSafeName(name);
}

bool ForEachEngineLine(const std::string& workDir, const std::function<bool(const EngineLine&)>& take) {
  std::vector<std::string> lines;
  // Only a section too long to read whole gives false; a missing file or section gives no lines
  // and true.
  if (!ReadSectionLines(workDir + "\\tsprod.cfg", "ENGINE", &lines)) return false;
  for (const std::string& raw : lines) {
    EngineLine line;
    const EngineLineError error = ParseEngineLine(raw, &line);
    if (error != EngineLineError::kNone) {
      tess::DebugLine("[QTESS] skipped engine line \"" + raw + "\": " + EngineLineErrorText(error));
      continue;
    }
    // A false from the callback ends the walk early, but the walk still counts as done.
    if (!take(line)) break;
  }
  return true;
}

bool PlanEngineFiles(StepContext& ctx) {
  return ForEachEngineLine(ctx.workDir, [&](const EngineLine& line) {
    PlannedFile file = PlanEngineFile(line, ctx.folders.install);
    // Only a missing or differing installed file is planned; a matching one is skipped.
    if (InstalledFileDiffers(ctx.packer.fn(), file.installedPath, file.expectedCrc))
      ctx.plan.AddEngineFile(std::move(file));
    return true;
  });
}

int AnyEngineFileDiffers(StepContext& ctx) {
  int differs = 0;
  // The walk's own result is ignored, so a section too long to read leaves differs at 0.
  ForEachEngineLine(ctx.workDir, [&](const EngineLine& line) {
    differs = InstalledFileDiffers(ctx.packer.fn(), ctx.folders.install + "\\" + line.targetName, line.expectedCrc)
                  ? 1
                  : 0;
    // Each line overwrites differs, so the walk must stop at the first 1 to keep it.
    return differs == 0;
  });
  return differs;
}

}  // namespace tess::engine
