#include "installation.h"

#include <windows.h>
#include <shellapi.h>

#include "down_engine_app.h"
#include "path_rules.h"
#include "scoped_handle.h"

namespace {

bool HasWildCards(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

}  // namespace

StepResult InstallImmediately(CDownEngineApp&, const std::string&, const std::string&, int) {
  // Its first act is loading the package library, which is not bound yet.
  return StepResult::Failure(kInitiateErrorMessage, "the immediate installation is not built yet");
}

StepResult InstallDeferred(CDownEngineApp&, CDownloadDlg*, int) {
  // A package library that cannot be loaded fails it without a message.
  return StepResult::SilentFailure("the deferred installation is not built yet");
}

int RemoveWorkDirectory(const std::string& workDir) {
  if (!tess::IsAbsoluteWindowsPath(workDir) || HasWildCards(workDir)) return 1;
  // The shell wants a list of paths ending with an empty one.
  std::string from = workDir;
  from.push_back('\0');
  from.push_back('\0');
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationA(&op);
  return 1;
}

int FileExists(const std::string& path) {
  if (path.empty() || HasWildCards(path)) return 0;
  WIN32_FIND_DATAA data;
  tess::ScopedFind find(FindFirstFileA(path.c_str(), &data));
  return find.valid() ? 1 : 0;
}
