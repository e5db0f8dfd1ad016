#include "installation.h"

#include <windows.h>

#include "debug_output.h"
#include "engine_resources.h"
#include "file_pipeline.h"
#include "file_system.h"
#include "skin_archive.h"

namespace tess::engine {

namespace {

// The package of a planned file in the work folder.
std::string PackagePath(const StepContext& ctx, const PlannedFile& file) {
  return ctx.workDir + "\\" + file.packageName;
}

// The step's result for a file the pipeline did not place.
StepResult Failed(const FileResult& placed) {
  switch (placed.outcome) {
    case FileOutcome::kNotFetched:
      return StepResult::Failure(kDownloadErrorMessage, "a package could not be fetched");
    case FileOutcome::kNotVouchedFor:
      return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not vouch for a package");
    case FileOutcome::kMissing:
      return StepResult::Failure(kCopyErrorMessage, "a fetched package is missing");
    case FileOutcome::kNotAPackage:
      return StepResult::Failure(kInitiateErrorMessage, "a fetched file is not a package");
    case FileOutcome::kWrongEntry:
      return StepResult::Failure(kInitiateErrorMessage, "a package's entry is not named as its target");
    case FileOutcome::kUnpackFailed:
      return StepResult::Failure(kInitiateErrorMessage, "a package cannot be unpacked");
    case FileOutcome::kMismatch:
      return StepResult::Failure(kInitiateErrorMessage, "a package's bytes are not its manifest line's");
    default:
      return StepResult::Failure(kCopyErrorMessage, "a file could not be put in place");
  }
}

// One planned file, from the fetch to its final place.
StepResult InstallOne(StepContext& ctx, const PlannedFile& file, bool* placed) {
  if (ctx.showProgress) {
    ctx.progress.EnsureWindow(ctx.showProgress);
    ctx.progress.ShowFileName(file.targetName);
  }
  std::string package = PackagePath(ctx, file);
  FileResult result;
  result.outcome = FetchPlannedPackage(ctx, file, &package, ctx.showProgress);
  if (result.ok()) result = InstallFromPackage(ctx, file, package, file.installedPath, !file.neverReplace);
  // The package is done with: removing it now is far cheaper under Wine than
  // leaving it to the removal of the whole work folder.
  DeleteFileA(package.c_str());
  if (file.neverReplace && (result.ok() || result.outcome == FileOutcome::kKept)) {
    // The running updater may be this very file: an existing one stays.
    tess::DebugLine(result.ok() ? "[QTESS] CopyFile Tsrenew.exe" : "[QTESS] not CopyFile Tsrenew.exe");
  }
  if (!result.ok() && result.outcome != FileOutcome::kKept) return Failed(result);
  if (result.outcome == FileOutcome::kKept) return StepResult::Success();
  *placed = true;

  if (file.installedPath != file.targetPath) {
    // A fixed name: the debug lines name the target name's path, the fixed
    // path and the target name's path again, as they always have; the file
    // went straight to the fixed path.
    tess::DebugLine(file.targetPath);
    tess::DebugLine(file.installedPath);
    tess::DebugLine(file.targetPath);
  } else if (file.category != "USB" && !file.neverReplace) {
    tess::DebugLine(file.installedPath);
  }
  // A skin that does not expand leaves the update as it is.
  if (!file.skinFolder.empty())
    ExpandSkinArchive(ctx.libraryPlaces, file.installedPath, file.skinFolder, ctx.folders.install);
  return StepResult::Success();
}

// The one box of copy-down mode, owned by the progress window when there is one.
void ShowDecompressError(StepContext& ctx, const std::string& package) {
  char text[256] = {};
  LoadStringA(ctx.instance, IDS_DECOMPRESS_ERROR, text, sizeof text);
  const std::string message = package + "\n" + text;
  ctx.progress.SetErrorText(message);
  MessageBoxA(ctx.progress.window(), message.c_str(), "Tessarin Suite Download", MB_ICONERROR);
}

// Copy-down's placement of one fetched package: staged beside its final path
// under its "$" name, and the move that finishes it recorded.
bool StageOne(StepContext& ctx, const PlannedFile& file, bool* placed) {
  const FileResult staged = InstallFromPackage(ctx, file, PackagePath(ctx, file), file.stagedPath, true);
  if (staged.outcome == FileOutcome::kUnpackFailed || staged.outcome == FileOutcome::kMismatch) {
    ShowDecompressError(ctx, file.packageName);
    return false;
  }
  // Nothing staged, nothing to record: a move of a file that is not there
  // would only be refused later.
  if (!staged.ok()) return false;
  *placed = true;
  // The pending move replaces the final file, which a read-only or hidden
  // copy would refuse.
  SetFileAttributesA(file.installedPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ctx.pendingMoves.Record(ctx.folders.install, file.installedPath, file.stagedPath);
}

}  // namespace

StepResult InstallImmediately(StepContext& ctx) {
  PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  // The window, made by the first file, shows the overall percentage.
  ctx.progress.EnablePercent();
  bool placed = false;
  for (const PlannedFile& file : ctx.plan.manifestFiles()) {
    StepResult result = InstallOne(ctx, file, &placed);
    if (!result.ok) {
      result.placedFile = placed;
      return result;
    }
  }
  return StepResult::Success(placed);
}

StepResult DownloadPlanFiles(StepContext& ctx) {
  ctx.progress.EnsureWindow(ctx.showProgress);
  ctx.progress.EnablePercent();
  for (const PlannedFile& file : ctx.plan.manifestFiles()) {
    if (ctx.showProgress) ctx.progress.ShowFileName(file.targetName);
    std::string package = PackagePath(ctx, file);
    const FileOutcome fetched = FetchPlannedPackage(ctx, file, &package, ctx.showProgress);
    if (fetched == FileOutcome::kNotVouchedFor)
      return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not vouch for a planned package");
    if (fetched != FileOutcome::kPlaced)
      return StepResult::Failure(kDownloadErrorMessage, "a planned package could not be downloaded");
  }
  if (ctx.showProgress) ctx.progress.Repaint();
  return StepResult::Success();
}

StepResult InstallDeferred(StepContext& ctx) {
  // Copy-down mode shows no warnings: a library that cannot be loaded fails
  // the step without a word.
  PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
  if (!packer.loaded()) return StepResult::SilentFailure("the package library cannot be loaded");
  bool allStaged = true;
  bool placed = false;
  for (const PlannedFile& file : ctx.plan.manifestFiles())
    if (!StageOne(ctx, file, &placed)) allStaged = false;
  if (!allStaged) return StepResult::SilentFailure("a planned file could not be staged", placed);
  return StepResult::Success(placed);
}

}  // namespace tess::engine
