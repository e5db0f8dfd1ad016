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

}  // namespace tess
