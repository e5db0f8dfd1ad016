// Where the file of a manifest line is installed: the destination rule
// ("1" install folder, "2" Windows folder, "4" system folder), the "$" name of
// "USB" entries and the fixed names (fixed_names.h). One rule for the
// needs-update test and the installation, so that what is compared is what
// gets replaced. No Windows API: builds and runs natively.
#pragma once
#include <string>

#include "fixed_names.h"

namespace tess::engine {

// The session's three folders, without a trailing backslash.
struct InstallFolders {
  std::string install;
  std::string windows;
  std::string system;

  const std::string& Get(InstallFolder folder) const;
};

struct InstallLocation {
  // Where the unpacked file is put: folder + "\" + target name, or
  // folder + "\$" + target name for a "USB" entry.
  std::string placedPath;
  // Where it finally is: the fixed-name path for the five fixed-name
  // categories, else placedPath.
  std::string finalPath;
};

enum class InstallLocationError {
  kNone,
  kNoDestination,      // the destination type is not exactly "1", "2" or "4"
  kFolderUnknown,      // the destination folder is empty
  kFixedNameElsewhere  // a fixed-name entry whose destination is not its fixed name's folder
};

// The location of an entry with this destination type, target name (a plain
// file name) and category. A fixed-name entry must be placed in the folder of
// its fixed name, where it is then renamed; any other destination would
// write a file the rule did not name, so it has no location. A fixed-name
// entry whose target already is the fixed name stays where it was placed.
InstallLocationError ResolveInstallLocation(const InstallFolders& folders, const std::string& destType,
                                            const std::string& targetName, const std::string& category,
                                            InstallLocation* location);

// A short English text for debug lines.
const char* InstallLocationErrorText(InstallLocationError error);

}  // namespace tess::engine
