#include "plugin_binding.h"

#include <string>

#include "debug_output.h"
#include "down_engine_app.h"
#include "installation.h"
#include "proc_address.h"

PackerFunctionTable g_packer;

namespace {

constexpr char kPackageLibraryName[] = "nqbundle.dll";

// Says which rule the load follows: the system folder alone, or the install
// folder first.
void WriteTypeLine(const CDownEngineApp& app) {
  tess::DebugLine(app.settings().m_sType.empty() ? "theApp.m_sType is empty" : "theApp.m_sType is not empty");
}

// Loads the library at `path` when a file is there, else by its plain name.
HMODULE LoadFromFolderOrSearch(const std::string& path, const char* name) {
  return LoadLibraryA(FileExists(path) ? path.c_str() : name);
}

bool BindPackerFunctions(HMODULE module, PackerFunctionTable* table) {
  table->NqPackUI = tess::ProcAddress<NqPackUIProc>(module, "NqPackUI");
  table->NqUnpackUI = tess::ProcAddress<NqUnpackUIProc>(module, "NqUnpackUI");
  table->NqIsPackUI = tess::ProcAddress<NqIsPackUIProc>(module, "NqIsPackUI");
  table->NqUnpackUI_FileName = tess::ProcAddress<NqUnpackUIFileNameProc>(module, "NqUnpackUI_FileName");
  table->NqUnpackUI_FileSize = tess::ProcAddress<NqUnpackUIFileSizeProc>(module, "NqUnpackUI_FileSize");
  table->NqMakeCRC32 = tess::ProcAddress<NqMakeCRC32Proc>(module, "NqMakeCRC32");
  table->GetNqcVersion = tess::ProcAddress<GetNqcVersionProc>(module, "GetNqcVersion");
  return table->NqPackUI && table->NqUnpackUI && table->NqIsPackUI && table->NqUnpackUI_FileName &&
         table->NqUnpackUI_FileSize && table->NqMakeCRC32 && table->GetNqcVersion;
}

}  // namespace

bool LoadPackageLibrary(CDownEngineApp& app) {
  tess::ScopedLibrary& module = app.packerModule();
  if (module.valid()) return g_packer.NqIsPackUI != nullptr;

  WriteTypeLine(app);
  if (app.settings().m_sType.empty()) {
    // Only the system folder's copy: no other place is tried.
    const std::string path = app.systemDir() + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module.reset(LoadLibraryA(path.c_str()));
  } else {
    const std::string path = app.localDir() + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module.reset(LoadFromFolderOrSearch(path, kPackageLibraryName));
  }
  if (!module.valid()) return false;
  // A library without all seven names is not one the engine can drive.
  if (!BindPackerFunctions(module.get(), &g_packer)) {
    ReleasePackageLibrary(app);
    return false;
  }
  return true;
}

void ReleasePackageLibrary(CDownEngineApp& app) {
  app.packerModule().reset();
  g_packer = PackerFunctionTable();
}

PackageLibraryUse::PackageLibraryUse(CDownEngineApp& app)
    : app_(app), loaded_(false), owner_(!app.packerModule().valid()) {
  loaded_ = LoadPackageLibrary(app);
  if (!loaded_) owner_ = false;
}

PackageLibraryUse::~PackageLibraryUse() {
  if (owner_) ReleasePackageLibrary(app_);
}

tess::ScopedLibrary LoadUnzipPlugin(const CDownEngineApp& app) {
  constexpr char kFirst[] = "Tsexpand.dll";
  constexpr char kSecond[] = "Nqexpand.dll";
  if (app.settings().m_sType.empty()) {
    const std::string first = app.systemDir() + "\\" + kFirst;
    const std::string path = FileExists(first) ? first : app.systemDir() + "\\" + kSecond;
    tess::DebugLine(path);
    return tess::ScopedLibrary(LoadLibraryA(path.c_str()));
  }
  const std::string& dir = app.localDir();
  const char* name = FileExists(dir + "\\" + kFirst) ? kFirst : kSecond;
  const std::string path = dir + "\\" + name;
  tess::DebugLine(path);
  return tess::ScopedLibrary(LoadFromFolderOrSearch(path, name));
}
