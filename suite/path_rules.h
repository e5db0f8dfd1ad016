// Path rules the suite's programs share. No Windows API: builds and runs
// natively.
#pragma once
#include <string>

namespace tess {

// True for a path that names its drive or share: "X:\..." (or "X:/...") or
// "\\server\...". Anything else (empty, relative, "\folder" on the current
// drive, "X:folder") would be resolved against the current drive or folder,
// so nothing is created, deleted or started below such a path.
bool IsAbsoluteWindowsPath(const std::string& path);

// True when Windows opens a device instead of a file for `name` in any
// folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0-COM9, LPT0-LPT9
// and COM/LPT with a superscript 1, 2 or 3 (in the ANSI code page or in
// UTF-8), in any case, whatever follows the first dot ("nul.txt") and with
// spaces before that dot ("nul .txt").
bool IsWindowsDeviceName(const std::string& name);

// True for a name that Windows takes as one plain file in the folder it is
// joined to: not empty, not "." or "..", no "\" "/" ":" (no folders, drive or
// stream), no control character or < > " | ? *, no trailing dot or space
// (Windows drops them, so the name would land on another file) and no device
// name. Names from packages, manifests and archives must pass this before
// they are joined to a folder.
bool IsPlainFileName(const std::string& name);

}  // namespace tess
