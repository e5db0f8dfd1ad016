#include "uninstall.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "debug_output.h"
#include "keeper.h"
#include "launch_rules.h"
#include "program_files.h"
#include "registry_text.h"
#include "suite_registry.h"
#include "uninstall_rule.h"

namespace tess::control {

namespace {

// One shell operation on one path, given as the shell wants it: a list of
// paths ended by two zeros, each in a buffer of MAX_PATH bytes.
void ShellOperation(UINT operation, const std::string& from, const std::string& to) {
  char from_list[MAX_PATH + 2] = {};
  char to_list[MAX_PATH + 2] = {};
  std::memcpy(from_list, from.data(), from.size());
  std::memcpy(to_list, to.data(), to.size());
  SHFILEOPSTRUCTA op{};
  op.wFunc = operation;
  op.pFrom = from_list;
  op.pTo = operation == FO_RENAME ? to_list : nullptr;
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&op);
}

void RemoveFolder(const std::string& path) {
  const std::string renamed = path + "_bak";
  // Paths that do not fit the shell's buffers are left alone rather than cut.
  if (renamed.size() >= MAX_PATH) return;
  ShellOperation(FO_RENAME, path, renamed);
  ShellOperation(FO_DELETE, renamed, std::string());
}

}  // namespace

void UninstallSuite() {
  tess::CloseKeeper();
  std::string recorded;
  const bool read = tess::ReadRegText(HKEY_CURRENT_USER, tess::kSuiteKey, tess::kInstallDirValue, &recorded);
  const std::string computed =
      tess::InstallDirFor(tess::ReadProgramFilesDir(tess::kControlProgramFilesBytes));
  if (!read || !UninstallTargetMatches(recorded, computed)) {
    tess::DebugLine("[SarvikWeb]Uninstall: InstallDir is not the suite's folder");
    return;
  }
  RemoveFolder(computed + "\\skin");
  RemoveFolder(computed);
}

void KillAgent() { tess::CloseKeeper(); }

}  // namespace tess::control
