// The needs-update test: whether the installed copy of a selected manifest
// line's file must be replaced (it is missing, or the "%08X" text of its
// CRC-32 differs from the line's expected CRC, byte for byte), and the
// download plan that collects those files.
//
// Both variants use the package library's NqMakeCRC32 and load the library
// for the span of the test unless a caller holds it already
// (PackageLibraryUse); a library that cannot be loaded plans nothing and
// reports nothing.
#pragma once
#include <string>

#include "install_location.h"
#include "manifest_line.h"

class CDownEngineApp;

// True when the file at `path` is missing or the "%08X" text of its CRC-32
// differs from `expectedCrc`, byte for byte (lower-case digits never match).
// The package library must be loaded. Engine files are judged by it too.
bool InstalledFileDiffers(const std::string& path, const std::string& expectedCrc);

// The session's install, Windows and system folders.
InstallFolders SessionInstallFolders(const CDownEngineApp& app);

// Plans the line's file when it must be fetched: appends (destination type,
// package name, target name, category) to the session's download plan and adds
// the line's size (decimal; anything else counts 0) to the planned total.
// A line that has no installed location (install_location.h), or whose package
// or installed file is planned already, is not planned: a debug line names it
// and says why.
void NeedsUpdate(CDownEngineApp& app, const ManifestLine& line);

// The check-only twin: 1 when the line's file would be planned, else 0
// (also when that cannot be told). Plans nothing and writes no debug line.
int CheckNeedsUpdate(CDownEngineApp& app, const ManifestLine& line);

// Writes the debug line that reports a manifest line the engine does not take:
//   [QTESS] skipped manifest line "<text>": <why>
void WriteSkippedLine(const std::string& text, const char* why);

// The line as "package=target,crc,type,value,category,field6,size".
std::string ManifestLineText(const ManifestLine& line);
