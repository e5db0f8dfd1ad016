#include "skin_archive.h"

#include <windows.h>

#include "ansi_text.h"
#include "plugin_binding.h"
#include "proc_address.h"

std::string SkinFolderName(const std::string& targetName) {
  const std::string upper = tess::UpperCase(targetName);
  if (upper == "SKIN.ZIP") return "skin";
  if (upper == "TSSKIN.ZIP") return "tsskin";
  return "";
}

int UnpackSkinArchive(const CDownEngineApp& app, const std::string& archive, const std::string& installDir) {
  // The plug-in may change the current folder; it is put back afterwards.
  char savedDir[MAX_PATH + 1] = {};
  const DWORD savedLength = GetCurrentDirectoryA(sizeof(savedDir), savedDir);

  int result = 0;
  {
    tess::ScopedLibrary plugin = LoadUnzipPlugin(app);
    if (!plugin.valid()) return 0;
    const UnzipProc unzip = tess::ProcAddress<UnzipProc>(plugin.get(), "unzip");
    if (!unzip) return 0;
    result = unzip(archive.c_str(), installDir.c_str()) == 0 ? 1 : 0;
  }
  if (savedLength > 0 && savedLength < sizeof(savedDir)) SetCurrentDirectoryA(savedDir);
  return result;
}
