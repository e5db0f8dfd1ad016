/*
 * String rules for launching: checking the launch-key switch, building install folders, validating
 * the key, and the flags that decide the progress window, whether the engine is skipped and
 * whether the agent starts.
 */
#include "launch_rules.h"

#include "path_rules.h"

namespace tess {

bool CommandLineHasLaunchSwitch(const std::string& command_line, const std::string& expected_switch) {
  // Only the first "/K:" is examined, and that marker is matched case-sensitively; only what
  // follows is upper-cased, so "/K:ab12cd" matches "/K:AB12CD".
  const std::string::size_type at = command_line.find("/K:");
  if (at == std::string::npos || expected_switch.empty()) return false;
  // Exactly as many characters as the switch has; a shorter rest cannot match.
  if (command_line.size() - at < expected_switch.size()) return false;
  return UpperAscii(command_line.substr(at, expected_switch.size())) == expected_switch;
}

std::string MakerFolderFor(const std::string& program_files) {
  // A relative or empty path yields "", which InstallDirFor passes on unchanged.
  if (!IsAbsoluteWindowsPath(program_files)) return "";
  return program_files + "\\" + kMakerFolder;
}

std::string InstallDirFor(const std::string& program_files) {
  const std::string maker = MakerFolderFor(program_files);
  return maker.empty() ? maker : maker + "\\" + kProductFolder;
}

std::string NormalizeLaunchKey(const std::string& setting) {
  // Example: "ab12cd" becomes "AB12CD", while "ab-12c" or a five-character text gives "".
  if (setting.size() != 6) return "";
  std::string key;
  for (char c : setting) {
    // ASCII only: the key travels on command lines in any code page.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
    key += c;
  }
  return key;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Case-insensitive: "true" gives 1; any other text, "yes" and "" included, gives 0.
int ShowProgressFlag(const std::string& setting) { return UpperAscii(setting) == "TRUE" ? 1 : 0; }

bool InstalledAgentSkipsEngine(const std::string& update_type, bool agent_installed) {
  return update_type == "1" && agent_installed;
}

bool AgentHeldBack(bool agent_needs_download, int download_result) {
  return agent_needs_download && download_result == 0;
}

}  // namespace tess
