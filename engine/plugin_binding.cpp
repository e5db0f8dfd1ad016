#include "plugin_binding.h"

#include "debug_output.h"
#include "file_system.h"
#include "proc_address.h"

namespace tess::engine {

namespace {

constexpr char kPackageLibraryName[] = "nqbundle.dll";

// Says which rule the load follows: the system folder alone, or the install
// folder first.
void WriteTypeLine(const LibraryPlaces& places) {
  tess::DebugLine(places.type.empty() ? "theApp.m_sType is empty" : "theApp.m_sType is not empty");
}

// A library named by its full path. What it imports comes from its own
// folder and the system folder, never from the calling program's folder, the
// current folder or PATH. A system without the search flags (Windows 7
// before KB2533623) refuses them as an invalid parameter: there the path
// alone decides.
HMODULE LoadByFullPath(const std::string& path) {
  HMODULE module =
      LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
    module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return module;
}

// A library asked for by its plain name comes from the system folder only:
// the engine runs elevated, and every other place of the system's search
// order (the calling program's folder, the current folder, PATH) may be
// writable by the signed-in user.
HMODULE LoadFromSystemFolder(const LibraryPlaces& places, const char* name) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER && !places.systemDir.empty())
    module = LoadByFullPath(places.systemDir + "\\" + name);
  return module;
}

// Loads the library at `path` when a file is there, else the system folder's
// copy of `name`.
HMODULE LoadFromFolderOrSystem(const LibraryPlaces& places, const std::string& path, const char* name) {
  return FileExists(path) ? LoadByFullPath(path) : LoadFromSystemFolder(places, name);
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

bool PackageLibrary::Load(const LibraryPlaces& places) {
  if (module_.valid()) return table_.NqIsPackUI != nullptr;

  WriteTypeLine(places);
  if (places.type.empty()) {
    // Only the system folder's copy: no other place is tried.
    const std::string path = places.systemDir + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module_.reset(LoadByFullPath(path));
  } else {
    const std::string path = places.installDir + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module_.reset(LoadFromFolderOrSystem(places, path, kPackageLibraryName));
  }
  if (!module_.valid()) return false;
  // A library without all seven names is not one the engine can drive.
  if (!BindPackerFunctions(module_.get(), &table_)) {
    Release();
    return false;
  }
  return true;
}

void PackageLibrary::Release() {
  module_.reset();
  table_ = PackerFunctionTable();
}

void PackageLibrary::Forget() {
  module_.release();
  table_ = PackerFunctionTable();
}

PackageLibraryUse::PackageLibraryUse(PackageLibrary& library, const LibraryPlaces& places)
    : library_(library), loaded_(false), owner_(!library.loaded()) {
  loaded_ = library.Load(places);
  if (!loaded_) owner_ = false;
}

PackageLibraryUse::~PackageLibraryUse() {
  if (owner_) library_.Release();
}

tess::ScopedLibrary LoadUnzipPlugin(const LibraryPlaces& places) {
  constexpr char kFirst[] = "Tsexpand.dll";
  constexpr char kSecond[] = "Nqexpand.dll";
  if (places.type.empty()) {
    const std::string first = places.systemDir + "\\" + kFirst;
    const std::string path = FileExists(first) ? first : places.systemDir + "\\" + kSecond;
    tess::DebugLine(path);
    return tess::ScopedLibrary(LoadByFullPath(path));
  }
  const std::string& dir = places.installDir;
  const char* name = FileExists(dir + "\\" + kFirst) ? kFirst : kSecond;
  const std::string path = dir + "\\" + name;
  tess::DebugLine(path);
  return tess::ScopedLibrary(LoadFromFolderOrSystem(places, path, name));
}

}  // namespace tess::engine
