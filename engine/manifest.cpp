#include "manifest.h"

#include <windows.h>

#include <vector>

#include "debug_output.h"
#include "down_engine_app.h"
#include "file_selection.h"
#include "installation.h"
#include "manifest_line.h"
#include "needs_update.h"
#include "path_rules.h"
#include "plugin_binding.h"
#include "product_configuration.h"
#include "proxy_probe.h"
#include "url_transfer.h"
#include "windows_version.h"

namespace {

constexpr char kManifestPackage[] = "tsman.ui";
constexpr char kManifestFile[] = "tsman.cfg";
constexpr char kEngineDescriptorPackage[] = "engine.ui";
constexpr char kEngineDescriptorFile[] = "engine.cfg";
constexpr char kProductConfigurationFile[] = "tsprod.cfg";
constexpr DWORD kSectionChars = 32767;

bool ProxyEnabled() { return IsProxyEnabled() == 1; }

// Fetches `url` into "<workDir>\<packageName>" and unpacks it there; its one
// entry must be `entryName`. The package library must be loaded.
StepResult FetchAndUnpack(const std::string& url, const std::string& workDir, const std::string& packageName,
                          const std::string& entryName) {
  const std::string package = workDir + "\\" + packageName;
  DeleteFileA((workDir + "\\" + entryName).c_str());
  const TransferResult transfer = DownloadToFile(url, package, true, nullptr);
  if (!transfer.ok()) {
    tess::DebugLine("Error(" + packageName + ") : " + transfer.Describe());
    return StepResult::Failure(kDownloadErrorMessage, "a pre-check download failed");
  }
  if (!g_packer.NqIsPackUI(package.c_str()))
    return StepResult::Failure(kInitiateErrorMessage, "a pre-check download is not a package");
  const char* stored = g_packer.NqUnpackUI_FileName(package.c_str());
  if (!stored || entryName != stored)
    return StepResult::Failure(kInitiateErrorMessage, "a pre-check package holds another entry");
  if (!g_packer.NqUnpackUI(package.c_str(), nullptr))
    return StepResult::Failure(kInitiateErrorMessage, "a pre-check package cannot be unpacked");
  return StepResult::Success();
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
  std::vector<char> section(kSectionChars, '\0');
  GetPrivateProfileSectionA("FILE", section.data(), kSectionChars, cfg.c_str());
  // Zero-terminated lines, ended by an empty one.
  for (const char* text = section.data(); *text && text < section.data() + kSectionChars;) {
    const std::string raw(text);
    text += raw.size() + 1;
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
  DeleteFileA((workDir + "\\" + kManifestFile).c_str());
  const std::string package = workDir + "\\" + kManifestPackage;
  if (!DownloadToFile(app.settings().m_sURL + "/PACK/" + kManifestPackage, package, false, nullptr).ok()) {
    RemoveWorkDirectory(workDir);
    return 0;
  }
  int differs = 0;
  {
    PackageLibraryUse packer(app);
    if (!packer.loaded()) return 0;
    if (!g_packer.NqIsPackUI(package.c_str())) {
      tess::DebugLine("Error(tsman.ui) : NqIsPackUI");
      return 0;
    }
    const char* stored = g_packer.NqUnpackUI_FileName(package.c_str());
    if (!stored || std::string(kManifestFile) != stored || !g_packer.NqUnpackUI(package.c_str(), nullptr)) {
      tess::DebugLine("Error(tsman.ui) : NqUnpackUI");
      return 0;
    }
    differs = CheckManifestFiles(app, workDir);
  }
  RemoveWorkDirectory(workDir);
  return differs ? 1 : 0;
}
