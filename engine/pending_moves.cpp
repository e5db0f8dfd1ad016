#include "pending_moves.h"

#include <windows.h>

#include "down_engine_app.h"
#include "installation.h"
#include "scoped_handle.h"

bool RecordPendingMove(CDownEngineApp& app, const std::string& finalPath, const std::string& stagedPath) {
  const std::string list = app.localDir() + "\\tspend.cfg";
  if (!FileExists(list)) {
    // CREATE_NEW: a list made by someone else in between is kept.
    tess::ScopedFile created(CreateFileA(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  const std::string section = std::to_string(app.NextPendingMove(list));
  const bool from = WritePrivateProfileStringA(section.c_str(), "FROM", stagedPath.c_str(), list.c_str()) != 0;
  const bool to = WritePrivateProfileStringA(section.c_str(), "TO", finalPath.c_str(), list.c_str()) != 0;
  return from && to;
}

std::string StagedPath(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return "$" + path;
  return path.substr(0, slash + 1) + "$" + path.substr(slash + 1);
}
