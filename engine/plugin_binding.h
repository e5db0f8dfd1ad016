// Binding of the package library "nqbundle.dll" and the unzip plug-in, loaded
// by file name around each use and bound by exported name. The package
// library's function types are its own (nqbundle.h).
//
// Not built yet: loading reports failure. The interface is the one the steps
// of the session use.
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
// a name counts as one that does not load (it is released). A nested load
// reuses the loaded library.
bool LoadPackageLibrary(CDownEngineApp& app);

// Unloads the package library, forgets it and clears g_packer, so that the
// next load really loads it again.
void ReleasePackageLibrary(CDownEngineApp& app);

// Loads the unzip plug-in ("Tsexpand.dll", else "Nqexpand.dll"); empty on failure.
tess::ScopedLibrary LoadUnzipPlugin(const CDownEngineApp& app);
