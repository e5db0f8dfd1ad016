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

bool PackageLibrary::Load(const LibraryPlaces& places) {
  if (module_.valid()) return table_.NqIsPackUI != nullptr;

  WriteTypeLine(places);
  if (places.type.empty()) {
    // Only the system folder's copy: no other place is tried.
    const std::string path = places.systemDir + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module_.reset(LoadLibraryA(path.c_str()));
  } else {
    const std::string path = places.installDir + "\\" + kPackageLibraryName;
    tess::DebugLine(path);
    module_.reset(LoadFromFolderOrSearch(path, kPackageLibraryName));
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
    return tess::ScopedLibrary(LoadLibraryA(path.c_str()));
  }
  const std::string& dir = places.installDir;
  const char* name = FileExists(dir + "\\" + kFirst) ? kFirst : kSecond;
  const std::string path = dir + "\\" + name;
  tess::DebugLine(path);
  return tess::ScopedLibrary(LoadFromFolderOrSearch(path, name));
}

}  // namespace tess::engine
