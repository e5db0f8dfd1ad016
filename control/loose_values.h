// The control's loose values beside the Info record (all under
// HKEY_CURRENT_USER, REG_SZ without the terminating zero, as every setting):
//
//   base key  "InstallDir"   the install directory, written on every run of
//                            the install-and-launch sequence;
//   base key  "IniLocalURL"  "TRUE" from the panel's start until the first
//                            tracking tick, then "FALSE"; "" once the control
//                            closes;
//   Info key  "LocalURL"     the address of the page showing the control; ""
//                            once the control closes.
//
// The writers report nothing: a key that cannot be created or opened is
// skipped.
#pragma once
#include <string>

namespace tess::control {

// Create or open the base key and set "InstallDir" (also when `dir` is empty).
void WriteInstallDir(const std::string& dir);
// Create or open the base key and set "IniLocalURL".
void WriteIniLocalURL(const std::string& state);
// Create or open the Info key and set "LocalURL".
void WriteLocalURL(const std::string& address);
// Sets "IniLocalURL" and "LocalURL" to "" in keys that already exist; creates
// no key.
void EmptyTrackingValues();

}  // namespace tess::control
