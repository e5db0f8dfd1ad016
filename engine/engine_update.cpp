#include "engine_update.h"

#include <windows.h>

#include "debug_output.h"
#include "fetched_package.h"
#include "file_pipeline.h"
#include "file_system.h"
#include "path_rules.h"
#include "product_configuration.h"
#include "scoped_handle.h"
#include "suite_registry.h"
#include "user_record.h"

namespace tess::engine {

namespace {

constexpr char kEngineDescriptorPackage[] = "engine.ui";
constexpr char kEngineDescriptorFile[] = "engine.cfg";
constexpr char kProductConfigurationFile[] = "tsprod.cfg";
constexpr char kEngineVersionValue[] = "EngineVer";

void RecordEngineVersion(const std::string& version) {
  // A key that cannot be opened, or that is a link, leaves the old value; the
  // update goes on.
  WriteUserRecordText(tess::kSuiteKey, kEngineVersionValue, version, true);
}

// The errors of a move onto a file that is running, open without sharing its
// deletion, or locked.
bool IsInUseError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_USER_MAPPED_FILE;
}

// A fresh file in the work folder that receives one fetched package; removed
// with the object. Its name can never be one of the work folder's own files
// ("tsman.cfg", "engine.cfg", ...), whatever a target is called. A package
// fetched ahead is used where it is, and removed with the object too.
class FetchedPackageFile {
 public:
  explicit FetchedPackageFile(const std::string& workDir) {
    char path[MAX_PATH] = {};
    if (GetTempFileNameA(workDir.c_str(), "tse", 0, path)) fresh_ = path;
    package_ = fresh_;
  }
  ~FetchedPackageFile() {
    if (!fresh_.empty()) DeleteFileA(fresh_.c_str());
    if (package_ != fresh_) DeleteFileA(package_.c_str());
  }
  FetchedPackageFile(const FetchedPackageFile&) = delete;
  FetchedPackageFile& operator=(const FetchedPackageFile&) = delete;
  const std::string& path() const { return package_; }
  // For FetchPlannedPackage, which may name the package fetched ahead.
  std::string* pathToFill() { return &package_; }

 private:
  std::string fresh_;
  std::string package_;
};

// The step's result for a file that did not reach its place.
StepResult Failed(const FileResult& placed) {
  switch (placed.outcome) {
    case FileOutcome::kNotAPackage:
      tess::DebugLine("Error(engine file) : NqIsPackUI");
      return StepResult::Failure(kInitiateErrorMessage, "a fetched engine file is not a package");
    case FileOutcome::kWrongEntry:
      tess::DebugLine("Error(engine file) : NqUnpackUI");
      return StepResult::Failure(kInitiateErrorMessage, "an engine package's entry is not named as its target");
    case FileOutcome::kUnpackFailed:
      tess::DebugLine("Error(engine file) : NqUnpackUI");
      return StepResult::Failure(kInitiateErrorMessage, "an engine package cannot be unpacked");
    case FileOutcome::kMismatch:
      tess::DebugLine("Error(engine file) : NqUnpackUI");
      return StepResult::Failure(kInitiateErrorMessage, "an engine file's bytes are not its line's");
    case FileOutcome::kMissing:
      return StepResult::Failure(kCopyErrorMessage, "a fetched engine package is missing");
    default:
      return StepResult::Failure(kCopyErrorMessage, "an engine file could not be replaced");
  }
}

// Replaces (or stages) one planned engine file; *placed is set when a file
// was put in the install folder.
StepResult ReplaceEngineFile(StepContext& ctx, const PlannedFile& file, bool* placed) {
  if (ctx.showProgress) {
    if (!ctx.progress.hasWindowObject()) ctx.progress.EnablePercent();
    ctx.progress.EnsureWindow(ctx.showProgress);
    ctx.progress.ShowFileName(file.targetName);
  }
  FetchedPackageFile fetched(ctx.workDir);
  if (fetched.path().empty()) return StepResult::Failure(kCopyErrorMessage, "no file for an engine package");
  switch (FetchPlannedPackage(ctx, file, fetched.pathToFill(), ctx.showProgress)) {
    case FileOutcome::kPlaced:
      break;
    case FileOutcome::kMissing:
      return StepResult::Failure(kCopyErrorMessage, "a fetched engine package is missing");
    case FileOutcome::kNotVouchedFor:
      return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not vouch for an engine file");
    default:
      tess::DebugLine("Error(engine file) : UrlDownload");
      return StepResult::Failure(kDownloadErrorMessage, "an engine package could not be fetched");
  }

  const auto stage = [&]() {
    const FileResult staged = InstallFromPackage(ctx, file, fetched.path(), file.stagedPath, true);
    if (!staged.ok()) {
      if (staged.outcome == FileOutcome::kPlaceFailed)
        return StepResult::Failure(kCopyErrorMessage, "an engine file could not be staged");
      return Failed(staged);
    }
    *placed = true;
    if (!ctx.pendingMoves.Record(ctx.folders.install, file.installedPath, file.stagedPath))
      return StepResult::Failure(kCopyErrorMessage, "the pending move of an engine file could not be recorded");
    return StepResult::Success();
  };
  if (ctx.copyDown) return stage();

  const DWORD attributes = GetFileAttributesA(file.installedPath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepResult::Failure(kCopyErrorMessage, "an engine file's place is a folder");
  const FileResult replaced = InstallFromPackage(ctx, file, fetched.path(), file.installedPath, true);
  if (replaced.ok()) {
    *placed = true;
    return StepResult::Success();
  }
  // A running or locked engine file cannot be replaced now: it is left for
  // the pending-move program, as copy-down mode leaves every file.
  if (replaced.outcome != FileOutcome::kPlaceFailed || !IsInUseError(replaced.error)) return Failed(replaced);
  const StepResult staged = stage();
  if (staged.ok) tess::DebugLine("[QTESS] engine file in use, staged: " + file.stagedPath);
  return staged;
}

// Writes the debug line of a failed configuration fetch of the availability
// query; true when the entry was unpacked.
bool FetchedForCheck(FetchedPackage fetched, const char* package) {
  const std::string prefix = std::string("Error(") + package + ") : ";
  switch (fetched) {
    case FetchedPackage::kUnpacked: return true;
    case FetchedPackage::kNotFetched: tess::DebugLine(prefix + "UrlDownload"); return false;
    case FetchedPackage::kNotVouchedFor: return false;
    case FetchedPackage::kNotAPackage: tess::DebugLine(prefix + "NqIsPackUI"); return false;
    case FetchedPackage::kNotUnpacked: tess::DebugLine(prefix + "NqUnpackUI"); return false;
  }
  return false;
}

// The availability query's answer with the package library loaded.
int CheckEngineFiles(StepContext& ctx) {
  if (!FetchedForCheck(FetchConfigurationPackage(ctx, ctx.engineServer, std::string("/") + kEngineDescriptorPackage,
                                                 kEngineDescriptorPackage, kEngineDescriptorFile, false),
                       kEngineDescriptorPackage))
    return 0;
  const std::string name = ReadEngineDescriptor(ctx.workDir).productConfiguration;
  if (!IsProductConfigurationName(name) ||
      !FetchedForCheck(
          FetchConfigurationPackage(ctx, ctx.engineServer, "/CONFIG/" + name, name, kProductConfigurationFile, true),
          "tsprod.ui"))
    return 0;
  return AnyEngineFileDiffers(ctx);
}

}  // namespace

StepResult UpdateEngineFiles(StepContext& ctx) {
  if (!tess::IsAbsoluteWindowsPath(ctx.folders.install) || ctx.plan.engineVersion.empty())
    return StepResult::Failure(kInitiateErrorMessage, "the pre-check read no engine descriptor");
  PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  // Recorded before any file changes, and kept when a replacement fails.
  RecordEngineVersion(ctx.plan.engineVersion);

  bool placed = false;
  for (const PlannedFile& file : ctx.plan.engineFiles()) {
    StepResult result = ReplaceEngineFile(ctx, file, &placed);
    if (!result.ok) {
      result.placedFile = placed;
      return result;
    }
  }
  return StepResult::Success(placed);
}

int IsEngineUpdateAvailable(StepContext& ctx) {
  if (!tess::IsAbsoluteWindowsPath(ctx.folders.install)) return 0;
  CreateDirectoryA(ctx.workDir.c_str(), nullptr);
  int differs = 0;
  {
    PackageLibraryUse packer(ctx.packer, ctx.libraryPlaces);
    if (packer.loaded()) {
      differs = CheckEngineFiles(ctx);
    } else {
      tess::DebugLine("nqbundle.dll loading error.");
    }
  }
  // Nothing else removes the work folder after a query, whatever its outcome.
  RemoveWorkDirectory(ctx.workDir);
  return differs;
}

}  // namespace tess::engine
