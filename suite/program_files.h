// The Program Files folder as the system names it: the value
// "ProgramFilesDir" of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows\CurrentVersion". The install directory is formed
// from it (InstallDirFor in launch_rules.h).
#pragma once
#include <string>

namespace tess {

// The updater reads the folder into 600 bytes, the web control into 128.
constexpr unsigned kUpdaterProgramFilesBytes = 600;
constexpr unsigned kControlProgramFilesBytes = 128;

// The folder's text read into a cleared buffer of at most `max_bytes` bytes;
// "" when the key cannot be opened, the value is missing, or it does not fit.
std::string ReadProgramFilesDir(unsigned max_bytes);

}  // namespace tess
