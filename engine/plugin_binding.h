// Binding of the package library "nqbundle.dll" and the unzip plug-in, loaded
// by file name around each use and bound by exported name.
//
// Not built yet: loading reports failure. The interface is the one the steps
// of the session use.
#pragma once
#include <windows.h>

#include <cstdint>

#include "scoped_handle.h"

class CDownEngineApp;

// The package library's exports (16-bit truth values, 32-bit sizes and CRCs).
using NqPackUIFn = short (*)(const char* source, const char* package);
using NqUnpackUIFn = short (*)(const char* package, const char* destination);
using NqIsPackUIFn = short (*)(const char* path);
using NqUnpackUIFileNameFn = const char* (*)(const char* package);
using NqUnpackUIFileSizeFn = uint32_t (*)(const char* package);
using NqMakeCRC32Fn = uint32_t (*)(const char* path);
using GetNqcVersionFn = const char* (*)();
// The unzip plug-in's export: 0 when the archive was unpacked.
using UnzipFn = int (*)(const char* archive, const char* destination);

// Process-wide table, filled by name after every load of the package library.
struct PackerFunctionTable {
  NqPackUIFn NqPackUI = nullptr;
  NqUnpackUIFn NqUnpackUI = nullptr;
  NqIsPackUIFn NqIsPackUI = nullptr;
  NqUnpackUIFileNameFn NqUnpackUI_FileName = nullptr;
  NqUnpackUIFileSizeFn NqUnpackUI_FileSize = nullptr;
  NqMakeCRC32Fn NqMakeCRC32 = nullptr;
  GetNqcVersionFn GetNqcVersion = nullptr;
};
extern PackerFunctionTable g_packer;

// Loads the package library into app.m_hPacker unless it is loaded already.
// 1 when it is loaded afterwards, else 0.
int LoadPackageLibrary(CDownEngineApp& app);

// Binds the seven packer functions of app.m_hPacker into g_packer.
void BindPackageLibrary(CDownEngineApp& app);

// Unloads the package library and forgets it.
void ReleasePackageLibrary(CDownEngineApp& app);

// Loads the unzip plug-in ("Tsexpand.dll", else "Nqexpand.dll"); empty on failure.
tess::ScopedLibrary LoadUnzipPlugin(CDownEngineApp& app);
