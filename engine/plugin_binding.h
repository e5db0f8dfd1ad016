// Binding of the package library "nqbundle.dll" and the unzip plug-in, loaded
// by file name and bound by exported name. The package library's function
// types are its own (nqbundle.h).
//
// Where each library is looked for depends on the Info value "Type": empty
// takes the system folder's copy; any other value tries the install folder
// first and then the plain name, which is looked for in the system folder
// only (never beside the calling program, in the current folder or on PATH).
// Every other load names the full path. Each load writes
// two debug lines: one that starts with "theApp.m_sType" and says whether the
// type is set, then the path it loads.
#pragma once
#include <windows.h>

#include <string>

#include "nqbundle.h"
#include "scoped_handle.h"

namespace tess::engine {

// The unzip plug-in's one export: 0 when the archive was unpacked into the
// destination folder.
typedef int (*UnzipProc)(const char* archive, const char* destination);

// Where the libraries are looked for.
struct LibraryPlaces {
  std::string type;        // the Info value "Type", upper-cased
  std::string systemDir;   // the Windows system folder
  std::string installDir;  // the install folder of the running update
};

// The package library's seven functions, in binding order.
struct PackerFunctionTable {
  NqPackUIProc NqPackUI = nullptr;
  NqUnpackUIProc NqUnpackUI = nullptr;
  NqIsPackUIProc NqIsPackUI = nullptr;
  NqUnpackUIFileNameProc NqUnpackUI_FileName = nullptr;
  NqUnpackUIFileSizeProc NqUnpackUI_FileSize = nullptr;
  NqMakeCRC32Proc NqMakeCRC32 = nullptr;
  GetNqcVersionProc GetNqcVersion = nullptr;
};

// The package library of one session: loaded or not, and its bound functions.
class PackageLibrary {
 public:
  // Loads the library unless it is loaded already and binds its seven
  // functions. true when it is loaded and every name bound afterwards; a
  // library that lacks a name counts as one that does not load (it is
  // released again). A nested load writes no debug line.
  bool Load(const LibraryPlaces& places);
  // Unloads the library (FreeLibrary) and forgets its functions, so that the
  // next load really loads it again.
  void Release();
  // Forgets a handle without freeing it (the session's start at load).
  void Forget();

  bool loaded() const { return module_.valid(); }
  // The bound functions; every pointer is null while the library is not loaded.
  const PackerFunctionTable& fn() const { return table_; }

 private:
  tess::ScopedLibrary module_;
  PackerFunctionTable table_;
};

// The package library for the span of one step: loads it when the step starts
// unless it is loaded already, and releases it at the end only when this
// object was the one that loaded it, so nested steps reuse one load.
class PackageLibraryUse {
 public:
  PackageLibraryUse(PackageLibrary& library, const LibraryPlaces& places);
  ~PackageLibraryUse();
  PackageLibraryUse(const PackageLibraryUse&) = delete;
  PackageLibraryUse& operator=(const PackageLibraryUse&) = delete;
  // The library is loaded and bound.
  bool loaded() const { return loaded_; }

 private:
  PackageLibrary& library_;
  bool loaded_;
  bool owner_;
};

// Loads the unzip plug-in: "Tsexpand.dll" when it is in the folder chosen,
// else "Nqexpand.dll". Empty on failure.
tess::ScopedLibrary LoadUnzipPlugin(const LibraryPlaces& places);

}  // namespace tess::engine
