#include "needs_update.h"

#include <windows.h>

#include <cstdio>

#include "ansi_text.h"
#include "debug_output.h"
#include "down_engine_app.h"
#include "installation.h"
#include "line_fields.h"
#include "plugin_binding.h"

namespace {

// Why an already planned file makes this line redundant, or null. The same
// package or the same installed file twice would be fetched twice, and the
// second copy would replace the first.
const char* AlreadyPlanned(const CDownEngineApp& app, const InstallFolders& folders, const ManifestLine& line,
                           const InstallLocation& location) {
  const DownloadPlan& plan = app.plan();
  const std::string package = tess::UpperCase(line.packageName);
  const std::string finalPath = tess::UpperCase(location.finalPath);
  for (size_t i = 0; i < plan.size(); ++i) {
    if (tess::UpperCase(plan.packageNames()[i]) == package) return "package already planned";
    InstallLocation planned;
    if (ResolveInstallLocation(folders, plan.destTypes()[i], plan.targetNames()[i], plan.categories()[i],
                               &planned) == InstallLocationError::kNone &&
        tess::UpperCase(planned.finalPath) == finalPath)
      return "installed file already planned";
  }
  return nullptr;
}

}  // namespace

bool InstalledFileDiffers(const std::string& path, const std::string& expectedCrc) {
  if (!FileExists(path)) return true;
  char crc[16] = {};
  std::snprintf(crc, sizeof(crc), "%08X", static_cast<unsigned>(g_packer.NqMakeCRC32(path.c_str())));
  // Byte for byte: lower-case digits in the manifest never match.
  return expectedCrc != crc;
}

InstallFolders SessionInstallFolders(const CDownEngineApp& app) {
  char windowsDir[600] = {};
  const UINT length = GetWindowsDirectoryA(windowsDir, sizeof(windowsDir));
  InstallFolders folders;
  folders.install = app.localDir();
  folders.windows = length > 0 && length < sizeof(windowsDir) ? windowsDir : "";
  folders.system = app.systemDir();
  return folders;
}

void WriteSkippedLine(const std::string& text, const char* why) {
  tess::DebugLine("[QTESS] skipped manifest line \"" + text + "\": " + why);
}

std::string ManifestLineText(const ManifestLine& line) {
  return line.packageName + "=" + line.targetName + "," + line.expectedCrc + "," + line.destType + "," +
         line.value + "," + line.category + "," + line.unused + "," + line.size;
}

void NeedsUpdate(CDownEngineApp& app, const ManifestLine& line) {
  const InstallFolders folders = SessionInstallFolders(app);
  InstallLocation location;
  const InstallLocationError error =
      ResolveInstallLocation(folders, line.destType, line.targetName, line.category, &location);
  if (error != InstallLocationError::kNone) {
    WriteSkippedLine(ManifestLineText(line), InstallLocationErrorText(error));
    return;
  }
  PackageLibraryUse packer(app);
  if (!packer.loaded()) return;
  if (!InstalledFileDiffers(location.finalPath, line.expectedCrc)) return;
  if (const char* why = AlreadyPlanned(app, folders, line, location)) {
    WriteSkippedLine(ManifestLineText(line), why);
    return;
  }
  app.plan().Add(line.destType, line.packageName, line.targetName, line.category, SizeFieldBytes(line.size));
}

int CheckNeedsUpdate(CDownEngineApp& app, const ManifestLine& line) {
  InstallLocation location;
  if (ResolveInstallLocation(SessionInstallFolders(app), line.destType, line.targetName, line.category,
                             &location) != InstallLocationError::kNone)
    return 0;
  PackageLibraryUse packer(app);
  if (!packer.loaded()) return 0;
  return InstalledFileDiffers(location.finalPath, line.expectedCrc) ? 1 : 0;
}
