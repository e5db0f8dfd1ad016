/*
 * Replaces the target file by renaming with the C library's std::rename.
 */
#include <cstdio>

#include "move_over.h"

namespace tess::tuftool {

bool MoveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace tess::tuftool
