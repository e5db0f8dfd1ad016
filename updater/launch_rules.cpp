/*
 * Checks the updater's launch switch on a command line and derives the maker and install folders
 * from a Program Files path, returning an empty path unless that path is absolute.
 */
#include "launch_rules.h"

namespace tess {

// Only the first "/K:" counts, and its 'K' must be upper case; that many characters are
// upper-cased and compared with expected_switch, so "/K:ab" matches "/K:AB" but not "/K:AC".
bool CommandLineHasLaunchSwitch(const std::string& command_line, const std::string& expected_switch) {
  const std::string::size_type at = command_line.find("/K:");
  if (at == std::string::npos || expected_switch.empty()) return false;
  // Exactly as many characters as the switch has; a shorter rest cannot match.
  if (command_line.size() - at < expected_switch.size()) return false;
  return UpperAscii(command_line.substr(at, expected_switch.size())) == expected_switch;
}

// Accepts a drive form such as "C:\x" or "c:/x", or a UNC form such as "\\server"; "\\\x" is
// refused.
bool IsAbsoluteWindowsPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
    const char d = path[0];
    return (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
  }
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

std::string MakerFolderFor(const std::string& program_files) {
  if (!IsAbsoluteWindowsPath(program_files)) return "";
  return program_files + "\\" + kMakerFolder;
}

std::string InstallDirFor(const std::string& program_files) {
  const std::string maker = MakerFolderFor(program_files);
  return maker.empty() ? maker : maker + "\\" + kProductFolder;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// "true", "True" and "TRUE" give 1; anything else, including an empty setting, gives 0.
int ShowProgressFlag(const std::string& setting) { return UpperAscii(setting) == "TRUE" ? 1 : 0; }

}  // namespace tess
