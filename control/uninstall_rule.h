// Which folder Uninstall may remove, as data (no Windows API).
//
// The base key's "InstallDir" lies under a key that low-integrity processes
// can write, so it is not trusted to name what is deleted: Uninstall removes
// only the install directory that the install-and-launch sequence itself
// computes from the Program Files folder, and only when the record names
// that very folder.
#pragma once
#include <string>

namespace tess::control {

// True when `computed` is a usable install directory (absolute, see
// IsAbsoluteWindowsPath) and `recorded` names the same folder: equal without
// regard to ASCII letter case, a trailing backslash aside.
bool UninstallTargetMatches(const std::string& recorded, const std::string& computed);

}  // namespace tess::control
