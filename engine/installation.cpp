#include "installation.h"

#include <windows.h>
#include <shellapi.h>

#include "debug_output.h"
#include "down_engine_app.h"
#include "file_placement.h"
#include "needs_update.h"
#include "path_rules.h"
#include "plugin_binding.h"
#include "progress_dialog.h"
#include "scoped_handle.h"
#include "skin_archive.h"

namespace {

bool HasWildCards(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

constexpr char kUpdaterName[] = "Tsrenew.exe";

// One planned file, from the fetch to its final place.
class PlannedFileInstaller {
 public:
  PlannedFileInstaller(CDownEngineApp& app, const std::string& url, const std::string& workDir, int showProgress)
      : app_(app), url_(url), workDir_(workDir), showProgress_(showProgress),
        folders_(SessionInstallFolders(app)) {}

  // Installs plan entry i; *placed is set when a file was put in place.
  StepResult Install(size_t i, bool* placed);

 private:
  void ShowFileName(const std::string& targetName);

  CDownEngineApp& app_;
  const std::string& url_;
  const std::string& workDir_;
  const int showProgress_;
  const InstallFolders folders_;
};

void PlannedFileInstaller::ShowFileName(const std::string& targetName) {
  CDownloadDlg& dialog = app_.ProgressDialog(showProgress_);
  const HWND window = dialog.window();
  if (!window) return;
  SetDlgItemTextA(window, 9003, targetName.c_str());
  InvalidateRect(window, nullptr, TRUE);
}

StepResult PlannedFileInstaller::Install(size_t i, bool* placed) {
  const DownloadPlan& plan = app_.plan();
  const std::string& package = plan.packageNames()[i];
  const std::string& target = plan.targetNames()[i];
  const std::string& category = plan.categories()[i];

  // The plan holds only lines whose location resolved; a plan changed since
  // is refused before anything is fetched.
  InstallLocation location;
  if (ResolveInstallLocation(folders_, plan.destTypes()[i], target, category, &location) !=
      InstallLocationError::kNone)
    return StepResult::Failure(kCopyErrorMessage, "a planned file has no installed location");

  if (showProgress_) ShowFileName(target);
  const std::string fetched = workDir_ + "\\" + package;
  if (!FetchUrl(app_, url_ + "/PACK/" + package, fetched, showProgress_))
    return StepResult::Failure(kDownloadErrorMessage, "a package could not be fetched");
  if (!FileExists(fetched)) return StepResult::Failure(kCopyErrorMessage, "a fetched package is missing");
  if (!g_packer.NqIsPackUI(fetched.c_str()))
    return StepResult::Failure(kInitiateErrorMessage, "a fetched file is not a package");
  // The entry must be the file the manifest names: anything else would be
  // installed under a name its own package did not give it.
  const char* storedName = g_packer.NqUnpackUI_FileName(fetched.c_str());
  if (!storedName || target != storedName)
    return StepResult::Failure(kInitiateErrorMessage, "a package's entry is not named as its target");

  // Read-only or hidden copies can be replaced.
  SetFileAttributesA(location.placedPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  const bool isUpdater = category != "USB" && target == kUpdaterName;
  const Placement placement = PlaceFromPackage(fetched, location.placedPath, !isUpdater);
  if (placement == Placement::kUnpackFailed)
    return StepResult::Failure(kInitiateErrorMessage, "a package cannot be unpacked");
  if (placement == Placement::kFailed)
    return StepResult::Failure(kCopyErrorMessage, "a file could not be put in place");
  if (isUpdater) {
    // The running updater may be this very file: an existing one stays.
    tess::DebugLine(placement == Placement::kKept ? "[QTESS] not CopyFile Tsrenew.exe"
                                                  : "[QTESS] CopyFile Tsrenew.exe");
  } else if (category != "USB") {
    tess::DebugLine(location.placedPath);
  }
  if (placement == Placement::kPlaced) *placed = true;

  const std::string skinFolder = SkinFolderName(target);
  if (placement == Placement::kPlaced && !skinFolder.empty()) {
    // A skin that does not unpack leaves the update as it is.
    CreateDirectoryA((folders_.install + "\\" + skinFolder).c_str(), nullptr);
    UnpackSkinArchive(app_, location.placedPath, folders_.install);
  }

  if (placement == Placement::kPlaced && location.finalPath != location.placedPath) {
    SetFileAttributesA(location.finalPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!ReplaceWithFile(location.placedPath, location.finalPath))
      return StepResult::Failure(kCopyErrorMessage, "a file could not be renamed to its fixed name");
    tess::DebugLine(location.finalPath);
    tess::DebugLine(location.placedPath);
  }
  return StepResult::Success();
}

}  // namespace

StepResult InstallImmediately(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                              int showProgress) {
  PackageLibraryUse packer(app);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  PlannedFileInstaller installer(app, url, workDir, showProgress);
  bool placed = false;
  for (size_t i = 0; i < app.plan().size(); ++i) {
    StepResult result = installer.Install(i, &placed);
    if (!result.ok) {
      result.placedFile = placed;
      return result;
    }
  }
  return StepResult::Success(placed);
}

StepResult InstallDeferred(CDownEngineApp&, CDownloadDlg*, int) {
  // A package library that cannot be loaded fails it without a message.
  return StepResult::SilentFailure("the deferred installation is not built yet");
}

int RemoveWorkDirectory(const std::string& workDir) {
  if (!tess::IsAbsoluteWindowsPath(workDir) || HasWildCards(workDir)) return 1;
  // The shell wants a list of paths ending with an empty one.
  std::string from = workDir;
  from.push_back('\0');
  from.push_back('\0');
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&op);
  return 1;
}

int FileExists(const std::string& path) {
  if (path.empty() || HasWildCards(path)) return 0;
  // For a path without wild cards this answers as a search for exactly that
  // path would, without the search: Wine scans the whole folder for each
  // search, which made a manifest of a thousand lines quadratic.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
