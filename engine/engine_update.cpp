#include "engine_update.h"

#include <windows.h>

#include "debug_output.h"
#include "down_engine_app.h"
#include "fetched_package.h"
#include "file_placement.h"
#include "installation.h"
#include "needs_update.h"
#include "path_rules.h"
#include "pending_moves.h"
#include "plugin_binding.h"
#include "product_configuration.h"
#include "progress_dialog.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace {

constexpr char kEngineDescriptorPackage[] = "engine.ui";
constexpr char kEngineDescriptorFile[] = "engine.cfg";
constexpr char kProductConfigurationFile[] = "tsprod.cfg";
constexpr char kEngineVersionValue[] = "EngineVer";

// The name of the product-configuration package in "engine.cfg".
std::string ProductConfigurationName(const std::string& workDir) {
  char name[260] = {};
  GetPrivateProfileStringA("PRODUCT", "Tessarin Suite", "tsprod.ui", name, sizeof(name),
                           (workDir + "\\" + kEngineDescriptorFile).c_str());
  return name;
}

void RecordEngineVersion(const std::string& workDir) {
  char version[260] = {};
  GetPrivateProfileStringA("UPDATE", "Version", "N/A", version, sizeof(version),
                           (workDir + "\\" + kEngineDescriptorFile).c_str());
  // A key that cannot be opened leaves the old value; the update goes on.
  tess::ScopedRegKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, tess::kSuiteKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(key.get(), kEngineVersionValue, version, true);
}

// The errors of a move onto a file that is running, open without sharing its
// deletion, or locked.
bool IsInUseError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_USER_MAPPED_FILE;
}

// A fresh file in the work folder that receives one fetched package; removed
// with the object. Its name can never be one of the work folder's own files
// ("tsman.cfg", "engine.cfg", ...), whatever a target is called.
class FetchedPackageFile {
 public:
  explicit FetchedPackageFile(const std::string& workDir) {
    char path[MAX_PATH] = {};
    if (GetTempFileNameA(workDir.c_str(), "tse", 0, path)) path_ = path;
  }
  ~FetchedPackageFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  FetchedPackageFile(const FetchedPackageFile&) = delete;
  FetchedPackageFile& operator=(const FetchedPackageFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class EngineFileReplacer {
 public:
  EngineFileReplacer(CDownEngineApp& app, const std::string& engineUrl, const std::string& installDir,
                     int showProgress)
      : app_(app), engineUrl_(engineUrl), installDir_(installDir), workDir_(installDir + "\\update"),
        showProgress_(showProgress) {}

  // Replaces (or stages) the line's file when it differs; *placed is set
  // when a file was put in the install folder.
  StepResult Replace(const EngineLine& line, bool* placed);

 private:
  // Unpacks `package` to "$<target>" beside `installed` and records the move.
  StepResult Stage(const std::string& package, const std::string& installed, bool* placed);

  CDownEngineApp& app_;
  const std::string& engineUrl_;
  const std::string& installDir_;
  const std::string workDir_;
  const int showProgress_;
};

StepResult EngineFileReplacer::Replace(const EngineLine& line, bool* placed) {
  const std::string installed = InstalledEnginePath(installDir_, line);
  if (!InstalledFileDiffers(installed, line.expectedCrc)) return StepResult::Success();

  if (showProgress_) {
    if (!app_.progressDialog()) app_.EnableShowPercent();
    app_.ProgressDialog(showProgress_).SetFileName(line.targetName);
  }
  const FetchedPackageFile fetched(workDir_);
  if (fetched.path().empty()) return StepResult::Failure(kCopyErrorMessage, "no file for an engine package");
  if (!FetchUrl(app_, engineUrl_ + "/" + line.serverFolder + "/" + line.packageName, fetched.path(),
                showProgress_)) {
    tess::DebugLine("Error(engine file) : UrlDownload");
    return StepResult::Failure(kDownloadErrorMessage, "an engine package could not be fetched");
  }
  if (!FileExists(fetched.path())) return StepResult::Failure(kCopyErrorMessage, "a fetched engine package is missing");
  if (!g_packer.NqIsPackUI(fetched.path().c_str())) {
    tess::DebugLine("Error(engine file) : NqIsPackUI");
    return StepResult::Failure(kInitiateErrorMessage, "a fetched engine file is not a package");
  }
  // The entry must be the file the line names: anything else would be
  // installed under a name its own package did not give it.
  const char* stored = g_packer.NqUnpackUI_FileName(fetched.path().c_str());
  if (!stored || line.targetName != stored) {
    tess::DebugLine("Error(engine file) : NqUnpackUI");
    return StepResult::Failure(kInitiateErrorMessage, "an engine package's entry is not named as its target");
  }

  if (app_.copyDown()) return Stage(fetched.path(), installed, placed);

  const DWORD attributes = GetFileAttributesA(installed.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepResult::Failure(kCopyErrorMessage, "an engine file's place is a folder");
  // Read-only or hidden copies can be replaced.
  SetFileAttributesA(installed.c_str(), FILE_ATTRIBUTE_NORMAL);
  const Placement placement = PlaceFromPackage(fetched.path(), installed, true);
  const DWORD error = GetLastError();
  if (placement == Placement::kPlaced) {
    *placed = true;
    return StepResult::Success();
  }
  if (placement == Placement::kUnpackFailed) {
    tess::DebugLine("Error(engine file) : NqUnpackUI");
    return StepResult::Failure(kInitiateErrorMessage, "an engine package cannot be unpacked");
  }
  // A running or locked engine file cannot be replaced now: it is left for
  // the pending-move program, as copy-down mode leaves every file.
  if (!IsInUseError(error)) return StepResult::Failure(kCopyErrorMessage, "an engine file could not be replaced");
  const StepResult staged = Stage(fetched.path(), installed, placed);
  if (staged.ok) tess::DebugLine("[QTESS] engine file in use, staged: " + StagedPath(installed));
  return staged;
}

StepResult EngineFileReplacer::Stage(const std::string& package, const std::string& installed, bool* placed) {
  const std::string staged = StagedPath(installed);
  SetFileAttributesA(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
  switch (PlaceFromPackage(package, staged, true)) {
    case Placement::kPlaced:
      break;
    case Placement::kUnpackFailed:
      tess::DebugLine("Error(engine file) : NqUnpackUI");
      return StepResult::Failure(kInitiateErrorMessage, "an engine package cannot be unpacked");
    case Placement::kKept:
    case Placement::kFailed:
      return StepResult::Failure(kCopyErrorMessage, "an engine file could not be staged");
  }
  *placed = true;
  if (!RecordPendingMove(app_, installed, staged))
    return StepResult::Failure(kCopyErrorMessage, "the pending move of an engine file could not be recorded");
  return StepResult::Success();
}

// Writes the debug line of a failed configuration fetch of the availability
// query; true when the entry was unpacked.
bool FetchedForCheck(FetchedPackage fetched, const char* package) {
  const std::string prefix = std::string("Error(") + package + ") : ";
  switch (fetched) {
    case FetchedPackage::kUnpacked: return true;
    case FetchedPackage::kNotFetched: tess::DebugLine(prefix + "UrlDownload"); return false;
    case FetchedPackage::kNotAPackage: tess::DebugLine(prefix + "NqIsPackUI"); return false;
    case FetchedPackage::kNotUnpacked: tess::DebugLine(prefix + "NqUnpackUI"); return false;
  }
  return false;
}

// The availability query's answer with the package library loaded.
int AnyEngineFileDiffers(const std::string& engineUrl, const std::string& installDir, const std::string& workDir) {
  if (!FetchedForCheck(FetchPackageEntry(engineUrl + "/" + kEngineDescriptorPackage, workDir,
                                         kEngineDescriptorPackage, kEngineDescriptorFile, false, nullptr),
                       kEngineDescriptorPackage))
    return 0;
  const std::string name = ProductConfigurationName(workDir);
  // The name comes from a server and names a file in the work folder.
  if (!tess::IsPlainFileName(name) || !FetchedForCheck(FetchPackageEntry(engineUrl + "/CONFIG/" + name, workDir, name,
                                                                         kProductConfigurationFile, true, nullptr),
                                                       "tsprod.ui"))
    return 0;
  int differs = 0;
  ForEachEngineLine(workDir, [&](const EngineLine& line) {
    differs = InstalledFileDiffers(InstalledEnginePath(installDir, line), line.expectedCrc) ? 1 : 0;
    return differs == 0;
  });
  return differs;
}

}  // namespace

StepResult UpdateEngineFiles(CDownEngineApp& app, const std::string& engineUrl, const std::string& installDir,
                             int showProgress) {
  const std::string workDir = installDir + "\\update";
  if (!tess::IsAbsoluteWindowsPath(installDir) || !FileExists(workDir + "\\" + kEngineDescriptorFile) ||
      !FileExists(workDir + "\\" + kProductConfigurationFile))
    return StepResult::Failure(kInitiateErrorMessage, "no engine.cfg or tsprod.cfg in the work directory");
  PackageLibraryUse packer(app);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  // Recorded before any file changes, and kept when a replacement fails.
  RecordEngineVersion(workDir);

  EngineFileReplacer replacer(app, engineUrl, installDir, showProgress);
  bool placed = false;
  StepResult result = StepResult::Success();
  ForEachEngineLine(workDir, [&](const EngineLine& line) {
    result = replacer.Replace(line, &placed);
    return result.ok;
  });
  result.placedFile = placed;
  return result;
}

int IsEngineUpdateAvailable(CDownEngineApp& app) {
  const std::string& installDir = app.localDir();
  if (!tess::IsAbsoluteWindowsPath(installDir)) return 0;
  const std::string workDir = installDir + "\\update";
  CreateDirectoryA(workDir.c_str(), nullptr);
  int differs = 0;
  {
    PackageLibraryUse packer(app);
    if (packer.loaded()) {
      differs = AnyEngineFileDiffers(app.settings().m_sUrlEngine, installDir, workDir);
    } else {
      tess::DebugLine("nqbundle.dll loading error.");
    }
  }
  // Nothing else removes the work folder after a query, whatever its outcome.
  RemoveWorkDirectory(workDir);
  return differs;
}
