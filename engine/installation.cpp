#include "installation.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "ansi_text.h"
#include "debug_output.h"
#include "down_engine_app.h"
#include "engine_resources.h"
#include "file_placement.h"
#include "manifest_line.h"
#include "needs_update.h"
#include "path_rules.h"
#include "pending_moves.h"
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
  // The package is done with: removing it now is far cheaper under Wine than
  // leaving it to the removal of the whole work folder.
  DeleteFileA(fetched.c_str());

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

constexpr char kManifestFile[] = "tsman.cfg";
constexpr DWORD kManifestSectionChars = 32767;

// The usable lines of the [FILE] section of "<workDir>\tsman.cfg", in order;
// every other line is reported by its debug line, as the manifest reader does.
std::vector<ManifestLine> ReadManifestLines(const std::string& workDir) {
  std::vector<char> section(kManifestSectionChars, '\0');
  GetPrivateProfileSectionA("FILE", section.data(), kManifestSectionChars, (workDir + "\\" + kManifestFile).c_str());
  std::vector<ManifestLine> lines;
  // Zero-terminated lines, ended by an empty one.
  for (const char* text = section.data(); *text && text < section.data() + kManifestSectionChars;) {
    const std::string raw(text);
    text += raw.size() + 1;
    ManifestLine line;
    const ManifestLineError error = ParseManifestLine(raw, &line);
    if (error != ManifestLineError::kNone) {
      WriteSkippedLine(raw, ManifestLineErrorText(error));
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// `line` is the manifest line plan entry i was made from: the same package,
// destination and category, and its target name in any case.
bool IsPlannedLine(const ManifestLine& line, const DownloadPlan& plan, size_t i) {
  return line.packageName == plan.packageNames()[i] && line.destType == plan.destTypes()[i] &&
         line.category == plan.categories()[i] &&
         tess::UpperCase(line.targetName) == tess::UpperCase(plan.targetNames()[i]);
}

// Copy-down's placement of one fetched package: its file goes beside its
// final path under a "$" name, and the move that finishes it is recorded for
// the pending-move program.
class DeferredFileStager {
 public:
  DeferredFileStager(CDownEngineApp& app, CDownloadDlg* dialog) : app_(app), dialog_(dialog) {}

  // true when the file is staged and its move recorded; *placed is set when
  // a "$" file was put in place (also when its record then failed).
  bool Stage(const ManifestLine& line, const InstallLocation& location, bool* placed);

 private:
  // The one box of copy-down mode, owned by the progress window when there is one.
  void ShowDecompressError(const std::string& package);

  CDownEngineApp& app_;
  CDownloadDlg* const dialog_;
};

bool DeferredFileStager::Stage(const ManifestLine& line, const InstallLocation& location, bool* placed) {
  const std::string fetched = app_.workDir() + "\\" + line.packageName;
  if (!g_packer.NqIsPackUI(fetched.c_str())) return false;
  // The entry must be the file the manifest names, as in the immediate
  // installation.
  const char* storedName = g_packer.NqUnpackUI_FileName(fetched.c_str());
  if (!storedName || line.targetName != storedName) return false;

  // A "USB" entry keeps its "$" name for good: it is staged at its final
  // path and its move names that path twice. Every other file is staged as
  // "$" + its final name (for the fixed-name categories the fixed name, so no
  // second rename is needed) and moved onto the final name later.
  const std::string& finalPath = location.finalPath;
  const std::string stagedPath = line.category == "USB" ? finalPath : StagedPath(finalPath);
  // A read-only or hidden leftover "$" file can be replaced.
  SetFileAttributesA(stagedPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  const Placement placement = PlaceFromPackage(fetched, stagedPath, true);
  if (placement == Placement::kUnpackFailed) {
    ShowDecompressError(line.packageName);
    return false;
  }
  // Nothing staged, nothing to record: a move of a file that is not there
  // would only be refused later.
  if (placement != Placement::kPlaced) return false;
  *placed = true;
  // The pending move replaces the final file, which a read-only or hidden
  // copy would refuse.
  SetFileAttributesA(finalPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  return RecordPendingMove(app_, finalPath, stagedPath);
}

void DeferredFileStager::ShowDecompressError(const std::string& package) {
  char text[256] = {};
  LoadStringA(app_.instance(), IDS_DECOMPRESS_ERROR, text, sizeof text);
  std::string message = package + "\n" + text;
  HWND owner = nullptr;
  if (dialog_) {
    dialog_->errorText() = message;
    owner = dialog_->window();
  }
  MessageBoxA(owner, message.c_str(), "Tessarin Suite Download", MB_ICONERROR);
}

}  // namespace

StepResult InstallImmediately(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                              int showProgress) {
  PackageLibraryUse packer(app);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  // The window, made by the first file, shows the overall percentage.
  app.EnableShowPercent();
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

StepResult InstallDeferred(CDownEngineApp& app, CDownloadDlg* dialog, int) {
  // Copy-down mode shows no warnings: a library that cannot be loaded fails
  // the step without a word.
  PackageLibraryUse packer(app);
  if (!packer.loaded()) return StepResult::SilentFailure("the package library cannot be loaded");

  const std::vector<ManifestLine> lines = ReadManifestLines(app.workDir());
  const InstallFolders folders = SessionInstallFolders(app);
  const DownloadPlan& plan = app.plan();
  DeferredFileStager stager(app, dialog);
  bool allStaged = true;
  bool placed = false;
  for (size_t i = 0; i < plan.size(); ++i) {
    // The line the entry was planned from; a line that only shares its target
    // name (another language's file, a line the plan left out as redundant)
    // was not fetched for it. A line listed twice is staged once.
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const ManifestLine& candidate) { return IsPlannedLine(candidate, plan, i); });
    if (line == lines.end()) {
      allStaged = false;
      continue;
    }
    InstallLocation location;
    const InstallLocationError error =
        ResolveInstallLocation(folders, line->destType, line->targetName, line->category, &location);
    if (error != InstallLocationError::kNone) {
      WriteSkippedLine(ManifestLineText(*line), InstallLocationErrorText(error));
      allStaged = false;
      continue;
    }
    if (!stager.Stage(*line, location, &placed)) allStaged = false;
  }
  if (!allStaged) return StepResult::SilentFailure("a planned file could not be staged", placed);
  return StepResult::Success(placed);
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

void CreateFolderWithParents(const std::string& path) {
  if (!tess::IsAbsoluteWindowsPath(path) || HasWildCards(path) || FileExists(path)) return;
  const size_t slash = path.find_last_of('\\');
  // "X:\" and "\\server\share" are never made here.
  if (slash != std::string::npos && slash > 2) CreateFolderWithParents(path.substr(0, slash));
  CreateDirectoryA(path.c_str(), nullptr);
}

int FileExists(const std::string& path) {
  if (path.empty() || HasWildCards(path)) return 0;
  // For a path without wild cards this answers as a search for exactly that
  // path would, without the search: Wine scans the whole folder for each
  // search, which made a manifest of a thousand lines quadratic.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}
