#include "settings_text.h"

namespace tess::control {

std::string ParameterFilePath(const std::string& install_dir) { return install_dir + "\\tssetup.dll"; }

std::string ObsoleteParameterFilePath(const std::string& install_dir) {
  return install_dir + "\\tssetup.ini";
}

std::string ProfileLineValue(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace tess::control
