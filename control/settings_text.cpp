#include "settings_text.h"

namespace tess::control {

std::string ParameterFilePath(const std::string& install_dir) { return install_dir + "\\tssetup.dll"; }

std::string ObsoleteParameterFilePath(const std::string& install_dir) {
  return install_dir + "\\tssetup.ini";
}

bool IsAbsoluteDirectory(const std::string& dir) {
  const auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (dir.size() >= 3 && is_letter(dir[0]) && dir[1] == ':' && is_slash(dir[2])) return true;
  return dir.size() >= 3 && is_slash(dir[0]) && is_slash(dir[1]) && !is_slash(dir[2]);
}

std::string ProfileLineValue(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace tess::control
