#include "install_location.h"

#include <cctype>

namespace tess::engine {

namespace {

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const std::string& InstallFolders::Get(InstallFolder folder) const {
  switch (folder) {
    case InstallFolder::kWindows: return windows;
    case InstallFolder::kSystem: return system;
    case InstallFolder::kInstall: break;
  }
  return install;
}

InstallLocationError ResolveInstallLocation(const InstallFolders& folders, const std::string& destType,
                                            const std::string& targetName, const std::string& category,
                                            InstallLocation* location) {
  *location = InstallLocation();
  // Compared as text: "01" or " 1" names no folder (a reading as a number
  // would compare one file and replace none).
  InstallFolder folder;
  if (destType == "1") {
    folder = InstallFolder::kInstall;
  } else if (destType == "2") {
    folder = InstallFolder::kWindows;
  } else if (destType == "4") {
    folder = InstallFolder::kSystem;
  } else {
    return InstallLocationError::kNoDestination;
  }
  const std::string& dir = folders.Get(folder);
  if (dir.empty()) return InstallLocationError::kFolderUnknown;

  const FixedName* fixed = FindFixedName(category);
  if (fixed && fixed->folder != folder) return InstallLocationError::kFixedNameElsewhere;

  location->placedPath = dir + (category == "USB" ? "\\$" : "\\") + targetName;
  // A target that already is the fixed name (in any case: Windows names
  // ignore it) is the fixed file itself and is not renamed onto itself.
  const bool rename = fixed && !EqualsIgnoringAsciiCase(targetName, fixed->fileName);
  location->finalPath = rename ? dir + "\\" + fixed->fileName : location->placedPath;
  return InstallLocationError::kNone;
}

const char* InstallLocationErrorText(InstallLocationError error) {
  switch (error) {
    case InstallLocationError::kNone: return "ok";
    case InstallLocationError::kNoDestination: return "destination type is not 1, 2 or 4";
    case InstallLocationError::kFolderUnknown: return "destination folder unknown";
    case InstallLocationError::kFixedNameElsewhere: return "destination is not the folder of its fixed name";
  }
  return "unknown";
}

}  // namespace tess::engine
