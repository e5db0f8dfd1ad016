/*
 * Record numbers each move from count_, which is raised before writing, so a failed write still
 * uses its number. A section of that number from an earlier run has its FROM and TO overwritten.
 */
#include "pending_moves.h"

#include <windows.h>

#include "file_system.h"
#include "scoped_handle.h"

namespace tess::engine {

bool PendingMoveList::Record(const std::string& installDir, const std::string& finalPath,
                             const std::string& stagedPath) {
  path_ = installDir + "\\tspend.cfg";
  if (!FileExists(path_)) {
    // CREATE_NEW: a list made by someone else in between is kept.
    tess::ScopedFile created(
        CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  const std::string section = std::to_string(++count_);
  const bool from = WritePrivateProfileStringA(section.c_str(), "FROM", stagedPath.c_str(), path_.c_str()) != 0;
  const bool to = WritePrivateProfileStringA(section.c_str(), "TO", finalPath.c_str(), path_.c_str()) != 0;
  return from && to;
}

}  // namespace tess::engine
