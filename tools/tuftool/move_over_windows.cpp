/*
 * Moves a file over another with MoveFileExA, replacing one that already exists.
 */
#include <windows.h>

#include "move_over.h"

namespace tess::tuftool {

bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace tess::tuftool
