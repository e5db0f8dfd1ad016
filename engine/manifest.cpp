#include "manifest.h"

#include <windows.h>

#include "debug_output.h"
#include "fetched_package.h"
#include "file_selection.h"
#include "file_pipeline.h"
#include "file_system.h"
#include "manifest_line.h"
#include "needs_update.h"
#include "path_rules.h"
#include "product_configuration.h"
#include "profile_section.h"
#include "proxy_probe.h"
#include "windows_version.h"

namespace tess::engine {

namespace {

constexpr char kManifestPackage[] = "tsman.ui";
constexpr char kManifestFile[] = "tsman.cfg";
constexpr char kEngineDescriptorPackage[] = "engine.ui";
constexpr char kEngineDescriptorFile[] = "engine.cfg";
constexpr char kProductConfigurationFile[] = "tsprod.cfg";

bool ProxyEnabled() { return IsProxyEnabled() == 1; }

// A configuration package for the pre-check, as a step's result.
StepResult FetchForPreCheck(StepContext& ctx, const FetchSource& server, const std::string& path,
                            const std::string& packageName, const std::string& entryName) {
  switch (FetchConfigurationPackage(ctx, server, path, packageName, entryName, true)) {
    case FetchedPackage::kUnpacked:
      return StepResult::Success();
    case FetchedPackage::kNotFetched:
      tess::DebugLine("Error(" + packageName + ") : UrlDownload");
      return StepResult::Failure(kDownloadErrorMessage, "a pre-check download failed");
    case FetchedPackage::kNotVouchedFor:
      return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not vouch for a pre-check file");
    case FetchedPackage::kNotAPackage:
      return StepResult::Failure(kInitiateErrorMessage, "a pre-check download is not a package");
    case FetchedPackage::kNotUnpacked:
      break;
  }
  return StepResult::Failure(kInitiateErrorMessage, "a pre-check package holds another entry or cannot be unpacked");
}

// The engine descriptor and the product configuration, when engine files are
// updated; plans the engine files that are out of date.
StepResult PrepareEngineFiles(StepContext& ctx) {
  StepResult result = FetchForPreCheck(ctx, ctx.engineServer, std::string("/") + kEngineDescriptorPackage,
                                       kEngineDescriptorPackage, kEngineDescriptorFile);
  if (!result.ok) return result;
  const EngineDescriptor descriptor = ReadEngineDescriptor(ctx.workDir);
  if (!IsProductConfigurationName(descriptor.productConfiguration))
    return StepResult::Failure(kInitiateErrorMessage,
                               "the product configuration's name is not a URL-safe plain file name");
  result = FetchForPreCheck(ctx, ctx.engineServer, "/CONFIG/" + descriptor.productConfiguration,
                            descriptor.productConfiguration, kProductConfigurationFile);
  if (!result.ok) return result;
  ctx.plan.engineVersion = descriptor.version;
  if (!PlanEngineFiles(ctx))
    return StepResult::Failure(kInitiateErrorMessage, "the product configuration's [ENGINE] section is too long");
  return StepResult::Success();
}

// Whether a line's destination is the installed updater under another name:
// a short name ("TSRENE~1.EXE") opens the updater's file as well. The
// plain-name rule keeps out trailing dots and spaces, streams and devices, so
// only a name with "~" can name an existing file differently from its long
// name; others are not looked up, as each look-up searches the folder.
bool DestinationIsUpdater(const std::string& targetName, const InstallLocation& location) {
  if (targetName.find('~') == std::string::npos) return false;
  const std::string longPath = ExistingLongPath(location.finalPath);
  if (longPath.empty()) return false;
  return IsUpdaterName(longPath.substr(longPath.find_last_of('\\') + 1));
}

// Calls `take` with the plan entry of every manifest line the selection rule
// takes and whose location resolves, until it returns false; unusable lines
// get their debug line (lines without a location only when `reportUnplaced`).
// False, with `take` never called, when the [FILE] section is too long to be
// read whole.
template <typename Take>
bool ForEachSelectedFile(StepContext& ctx, SelectionPurpose purpose, bool reportUnplaced, Take take) {
  const std::string cfg = ctx.workDir + "\\" + kManifestFile;
  const unsigned language = tess::SystemDefaultLanguage();
  std::vector<std::string> lines;
  if (!ReadSectionLines(cfg, "FILE", &lines)) return false;
  for (const std::string& raw : lines) {
    ManifestLine line;
    const ManifestLineError error = ParseManifestLine(raw, &line);
    if (error != ManifestLineError::kNone) {
      WriteSkippedLine(raw, ManifestLineErrorText(error));
      continue;
    }
    InstallLocation location;
    const InstallLocationError where =
        ResolveInstallLocation(ctx.folders, line.destType, line.targetName, line.category, &location);
    const bool updater = where == InstallLocationError::kNone && DestinationIsUpdater(line.targetName, location);
    if (!IsLineSelected(line, ctx.settings, language, ProxyEnabled, purpose, updater)) continue;
    if (where != InstallLocationError::kNone) {
      if (reportUnplaced) WriteSkippedLine(raw, InstallLocationErrorText(where));
      continue;
    }
    if (!take(PlanManifestFile(line, location, updater))) break;
  }
  return true;
}

// The needs-update test of every selected line: a file whose installed copy
// is missing or differs is planned, unless an entry planned before already
// covers its package or its installed file. False when the manifest is too
// long to be read whole.
bool PlanManifestFiles(StepContext& ctx) {
  return ForEachSelectedFile(ctx, SelectionPurpose::kUpdate, true, [&](PlannedFile file) {
    if (!InstalledFileDiffers(ctx.packer.fn(), file.installedPath, file.expectedCrc)) return true;
    if (const char* why = ctx.plan.RedundancyOf(file)) {
      WriteSkippedLine(file.lineText, why);
      return true;
    }
    ctx.plan.AddManifestFile(std::move(file));
    return true;
  });
}

}  // namespace

StepResult PrepareUpdate(StepContext& ctx) {
  // "<relative>\update" would be made and later deleted wherever the current
  // folder happens to be.
  if (!tess::IsAbsoluteWindowsPath(ctx.folders.install))
    return StepResult::Failure(kInitiateErrorMessage, "the install directory is not a full path");
  // A first install may come before anything made the install folder: it is
  // made here, with any missing folder above it.
  CreateFolderWithParents(ctx.folders.install);
  CreateDirectoryA(ctx.workDir.c_str(), nullptr);
  DeleteFileA((ctx.workDir + "\\" + kManifestFile).c_str());

  PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  if (ctx.settings.m_bProcess) {
    const StepResult result = PrepareEngineFiles(ctx);
    if (!result.ok) return result;
  }
  const StepResult result = FetchForPreCheck(ctx, ctx.sourceServer, std::string("/PACK/") + kManifestPackage,
                                             kManifestPackage, kManifestFile);
  if (!result.ok) return result;
  // An empty plan is no failure; a manifest read in part would be one that
  // reports success over files it never looked at.
  if (!PlanManifestFiles(ctx))
    return StepResult::Failure(kInitiateErrorMessage, "the manifest's [FILE] section is too long");
  if (!PlanVouchedFor(ctx))
    return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not list a planned file");
  return StepResult::Success();
}

int FetchManifestForCheck(StepContext& ctx) {
  if (!tess::IsAbsoluteWindowsPath(ctx.folders.install)) return 0;
  CreateDirectoryA(ctx.workDir.c_str(), nullptr);
  int differs = 0;
  {
    PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
    if (!packer.loaded()) {
      tess::DebugLine("nqbundle.dll loading error.");
      RemoveWorkDirectory(ctx.workDir);
      return 0;
    }
    // The cached copy is kept: the query asks as it always has.
    const FetchedPackage fetched = FetchConfigurationPackage(
        ctx, ctx.sourceServer, std::string("/PACK/") + kManifestPackage, kManifestPackage, kManifestFile, false);
    if (fetched == FetchedPackage::kNotAPackage) tess::DebugLine("Error(tsman.ui) : NqIsPackUI");
    if (fetched == FetchedPackage::kNotUnpacked) tess::DebugLine("Error(tsman.ui) : NqUnpackUI");
    if (fetched == FetchedPackage::kUnpacked) {
      ForEachSelectedFile(ctx, SelectionPurpose::kCheck, false, [&](const PlannedFile& file) {
        differs = InstalledFileDiffers(ctx.packer.fn(), file.installedPath, file.expectedCrc) ? 1 : 0;
        return differs == 0;
      });
    }
  }
  // Nothing else removes the work folder after a query, whatever its outcome.
  RemoveWorkDirectory(ctx.workDir);
  return differs ? 1 : 0;
}

}  // namespace tess::engine
