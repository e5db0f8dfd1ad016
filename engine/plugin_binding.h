// Binding of the package library "nqbundle.dll" and the unzip plug-in, loaded
// by file name and bound by exported name. The package library's function
// types are its own (nqbundle.h).
//
// Where each library is looked for depends on the Info value "Type": empty
// takes the system folder's copy; any other value tries the install folder
// first and then the plain name (the system's search order). Each load writes
// two debug lines: one that starts with "theApp.m_sType" and says whether the
// type is set, then the path it loads.
#pragma once
#include <windows.h>

#include "nqbundle.h"
#include "scoped_handle.h"

class CDownEngineApp;

// The unzip plug-in's one export: 0 when the archive was unpacked into the
// destination folder.
typedef int (*UnzipProc)(const char* archive, const char* destination);

// Process-wide table of the package library's seven functions, in binding
// order; filled at every load, cleared at release.
struct PackerFunctionTable {
  NqPackUIProc NqPackUI = nullptr;
  NqUnpackUIProc NqUnpackUI = nullptr;
  NqIsPackUIProc NqIsPackUI = nullptr;
  NqUnpackUIFileNameProc NqUnpackUI_FileName = nullptr;
  NqUnpackUIFileSizeProc NqUnpackUI_FileSize = nullptr;
  NqMakeCRC32Proc NqMakeCRC32 = nullptr;
  GetNqcVersionProc GetNqcVersion = nullptr;
};
extern PackerFunctionTable g_packer;

// Loads the package library into the session (app.packerModule()) unless it
// is loaded already, and binds its seven functions into g_packer. true when
// the library is loaded and every name bound afterwards; a library that lacks
// a name counts as one that does not load (it is released again). A nested
// load reuses the loaded library and writes no debug line.
bool LoadPackageLibrary(CDownEngineApp& app);

// Unloads the package library (FreeLibrary), forgets it and clears g_packer,
// so that the next load really loads it again.
void ReleasePackageLibrary(CDownEngineApp& app);

// The package library for the span of one step: loads it when the step starts
// unless it is loaded already, and releases it at the end only when this
// object was the one that loaded it. So a step nested in another (the
// needs-update test of each manifest line inside the pre-check) reuses the
// library instead of loading and unloading it per line.
class PackageLibraryUse {
 public:
  explicit PackageLibraryUse(CDownEngineApp& app);
  ~PackageLibraryUse();
  PackageLibraryUse(const PackageLibraryUse&) = delete;
  PackageLibraryUse& operator=(const PackageLibraryUse&) = delete;
  // The library is loaded and bound.
  bool loaded() const { return loaded_; }

 private:
  CDownEngineApp& app_;
  bool loaded_;
  bool owner_;
};

// Loads the unzip plug-in: "Tsexpand.dll" when it is in the folder chosen,
// else "Nqexpand.dll". Empty on failure.
tess::ScopedLibrary LoadUnzipPlugin(const CDownEngineApp& app);
