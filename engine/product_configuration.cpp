#include "product_configuration.h"

#include "debug_output.h"
#include "down_engine_app.h"
#include "line_fields.h"
#include "needs_update.h"
#include "plugin_binding.h"
#include "profile_section.h"

void ForEachEngineLine(const std::string& workDir, const std::function<bool(const EngineLine&)>& take) {
  for (const std::string& raw : ReadSectionLines(workDir + "\\tsprod.cfg", "ENGINE")) {
    EngineLine line;
    const EngineLineError error = ParseEngineLine(raw, &line);
    if (error != EngineLineError::kNone) {
      tess::DebugLine("[QTESS] skipped engine line \"" + raw + "\": " + EngineLineErrorText(error));
      continue;
    }
    if (!take(line)) return;
  }
}

std::string InstalledEnginePath(const std::string& installDir, const EngineLine& line) {
  return installDir + "\\" + line.targetName;
}

StepResult RunProductConfigurationStep(CDownEngineApp& app, const std::string& installDir) {
  // The pre-check holds the library; this reuses its load.
  PackageLibraryUse packer(app);
  if (!packer.loaded()) return StepResult::Success();
  ForEachEngineLine(installDir + "\\update", [&](const EngineLine& line) {
    if (InstalledFileDiffers(InstalledEnginePath(installDir, line), line.expectedCrc))
      app.plan().AddToTotalSize(SizeFieldBytes(line.size));
    return true;
  });
  return StepResult::Success();
}
