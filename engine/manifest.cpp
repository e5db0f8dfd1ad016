#include "manifest.h"

#include <windows.h>

#include "debug_output.h"
#include "down_engine_app.h"
#include "fetched_package.h"
#include "file_selection.h"
#include "installation.h"
#include "manifest_line.h"
#include "needs_update.h"
#include "path_rules.h"
#include "plugin_binding.h"
#include "profile_section.h"
#include "product_configuration.h"
#include "proxy_probe.h"
#include "windows_version.h"

namespace {

constexpr char kManifestPackage[] = "tsman.ui";
constexpr char kManifestFile[] = "tsman.cfg";
constexpr char kEngineDescriptorPackage[] = "engine.ui";
constexpr char kEngineDescriptorFile[] = "engine.cfg";
constexpr char kProductConfigurationFile[] = "tsprod.cfg";

bool ProxyEnabled() { return IsProxyEnabled() == 1; }

// Fetches `url` into "<workDir>\<packageName>" and unpacks it there; its one
// entry must be `entryName`. The package library must be loaded.
StepResult FetchAndUnpack(const std::string& url, const std::string& workDir, const std::string& packageName,
                          const std::string& entryName) {
  std::string transfer;
  switch (FetchPackageEntry(url, workDir, packageName, entryName, true, &transfer)) {
    case FetchedPackage::kUnpacked:
      return StepResult::Success();
    case FetchedPackage::kNotFetched:
      tess::DebugLine("Error(" + packageName + ") : " + transfer);
      return StepResult::Failure(kDownloadErrorMessage, "a pre-check download failed");
    case FetchedPackage::kNotAPackage:
      return StepResult::Failure(kInitiateErrorMessage, "a pre-check download is not a package");
    case FetchedPackage::kNotUnpacked:
      break;
  }
  return StepResult::Failure(kInitiateErrorMessage, "a pre-check package holds another entry or cannot be unpacked");
}

// The engine descriptor and the product configuration, when engine files are
// updated.
StepResult FetchEngineDescriptors(CDownEngineApp& app, const std::string& engineUrl, const std::string& workDir,
                                  const std::string& installDir) {
  StepResult result = FetchAndUnpack(engineUrl + "/" + kEngineDescriptorPackage, workDir,
                                     kEngineDescriptorPackage, kEngineDescriptorFile);
  if (!result.ok) return result;
  char name[260] = {};
  GetPrivateProfileStringA("PRODUCT", "Tessarin Suite", "tsprod.ui", name, sizeof(name),
                           (workDir + "\\" + kEngineDescriptorFile).c_str());
  // The name comes from a server and names a file in the work folder.
  if (!tess::IsPlainFileName(name))
    return StepResult::Failure(kInitiateErrorMessage, "the product configuration's name is not a plain file name");
  result = FetchAndUnpack(engineUrl + "/CONFIG/" + name, workDir, name, kProductConfigurationFile);
  if (!result.ok) return result;
  return RunProductConfigurationStep(app, installDir);
}

// Calls `take` for every manifest line the selection rule takes, until it
// returns false; skipped lines get their debug line.
template <typename Take>
void ForEachSelectedLine(CDownEngineApp& app, const std::string& workDir, SelectionPurpose purpose, Take take) {
  const std::string cfg = workDir + "\\" + kManifestFile;
  const unsigned language = tess::SystemDefaultLanguage();
  for (const std::string& raw : ReadSectionLines(cfg, "FILE")) {
    ManifestLine line;
    const ManifestLineError error = ParseManifestLine(raw, &line);
    if (error != ManifestLineError::kNone) {
      WriteSkippedLine(raw, ManifestLineErrorText(error));
      continue;
    }
    if (!IsLineSelected(line, app.settings(), language, ProxyEnabled, purpose)) continue;
    if (!take(line)) return;
  }
}

}  // namespace

StepResult PrepareUpdate(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                         const std::string& installDir, int) {
  // "<relative>\update" would be made and later deleted wherever the current
  // folder happens to be.
  if (!tess::IsAbsoluteWindowsPath(installDir))
    return StepResult::Failure(kInitiateErrorMessage, "the install directory is not a full path");
  // A first install may come before anything made the install folder: it is
  // made here, with any missing folder above it.
  CreateFolderWithParents(installDir);
  const std::string workDir = installDir + "\\update";
  CreateDirectoryA(workDir.c_str(), nullptr);
  DeleteFileA((workDir + "\\" + kManifestFile).c_str());

  PackageLibraryUse packer(app);
  if (!packer.loaded()) {
    tess::DebugLine("nqbundle.dll loading error.");
    return StepResult::Failure(kInitiateErrorMessage, "the package library cannot be loaded");
  }
  if (app.settings().m_bProcess) {
    const StepResult result = FetchEngineDescriptors(app, engineUrl, workDir, installDir);
    if (!result.ok) return result;
  }
  const StepResult result =
      FetchAndUnpack(url + "/PACK/" + kManifestPackage, workDir, kManifestPackage, kManifestFile);
  if (!result.ok) return result;
  LoadManifest(app, workDir);  // an empty plan is no failure
  return StepResult::Success();
}

int LoadManifest(CDownEngineApp& app, const std::string& workDir) {
  return SelectManifestFiles(app, workDir) && !app.plan().empty() ? 1 : 0;
}

int SelectManifestFiles(CDownEngineApp& app, const std::string& workDir) {
  // The needs-update test of every line reuses this one load.
  PackageLibraryUse packer(app);
  ForEachSelectedLine(app, workDir, SelectionPurpose::kUpdate, [&](const ManifestLine& line) {
    NeedsUpdate(app, line);
    return true;
  });
  return 1;
}

int CheckManifestFiles(CDownEngineApp& app, const std::string& workDir) {
  PackageLibraryUse packer(app);
  int differs = 0;
  ForEachSelectedLine(app, workDir, SelectionPurpose::kCheck, [&](const ManifestLine& line) {
    differs = CheckNeedsUpdate(app, line);
    return differs == 0;
  });
  return differs;
}

int FetchManifestForCheck(CDownEngineApp& app) {
  if (!tess::IsAbsoluteWindowsPath(app.localDir())) return 0;
  const std::string workDir = app.localDir() + "\\update";
  CreateDirectoryA(workDir.c_str(), nullptr);
  int differs = 0;
  {
    PackageLibraryUse packer(app);
    if (!packer.loaded()) {
      tess::DebugLine("nqbundle.dll loading error.");
      RemoveWorkDirectory(workDir);
      return 0;
    }
    // The cached copy is kept: the query asks as it always has.
    const FetchedPackage fetched = FetchPackageEntry(app.settings().m_sURL + "/PACK/" + kManifestPackage, workDir,
                                                     kManifestPackage, kManifestFile, false, nullptr);
    if (fetched == FetchedPackage::kNotAPackage) tess::DebugLine("Error(tsman.ui) : NqIsPackUI");
    if (fetched == FetchedPackage::kNotUnpacked) tess::DebugLine("Error(tsman.ui) : NqUnpackUI");
    if (fetched == FetchedPackage::kUnpacked) differs = CheckManifestFiles(app, workDir);
  }
  // Nothing else removes the work folder after a query, whatever its outcome.
  RemoveWorkDirectory(workDir);
  return differs ? 1 : 0;
}
