// Renames a file over another one, which may exist already (the last step of
// replacing a file whole). std::rename does that on POSIX
// (move_over_posix.cpp) but refuses an existing target on Windows, where
// MoveFileExA replaces it (move_over_windows.cpp).
#pragma once
#include <string>

namespace tess::tuftool {

// True when `to` now holds what `from` held and `from` is gone.
bool MoveOver(const std::string& from, const std::string& to);

}  // namespace tess::tuftool
