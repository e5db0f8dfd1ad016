#include "program_launch.h"

#include <windows.h>
#include <shellapi.h>

#include "scoped_handle.h"

namespace tess {

bool PathPresent(const std::string& path) {
  WIN32_FIND_DATAA data;
  ScopedFind find(FindFirstFileA(path.c_str(), &data));
  return find.valid();
}

bool PromoteStagedAgent(const std::string& install_dir) {
  const std::string staged = install_dir + "\\" + kStagedAgentFile;
  const DWORD attributes = GetFileAttributesA(staged.c_str());
  // A folder under the staged name is not an agent: moving it over the agent
  // would leave no program to start.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const std::string agent = install_dir + "\\" + kAgentFile;
  // Replacing in one call instead of delete-then-rename: if the move fails
  // (the staged file is locked, say) the installed agent is still there.
  return MoveFileExA(staged.c_str(), agent.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string SystemDirectoryPath(const char* file_name) {
  char system_dir[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(system_dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return std::string(system_dir) + "\\" + file_name;
}

bool StartProgram(const std::string& program, const std::string& parameters, const std::string& working_dir,
                  int show) {
  HINSTANCE result =
      ShellExecuteA(nullptr, "open", program.c_str(), parameters.c_str(), working_dir.c_str(), show);
  // ShellExecuteA reports success as a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool StartInstalledProgram(const std::string& install_dir, const char* file_name,
                           const std::string& parameters, int show) {
  // By full path: a program of this name elsewhere on the search path (the
  // caller's folder, the current folder) must never start in its place.
  return StartProgram(install_dir + "\\" + file_name, parameters, install_dir, show);
}

}  // namespace tess
