// Decisions that the updater and the web control share, free of Windows calls:
// the launch-key switch on a command line, the install directory formed from
// the Program Files folder, and how a setting's text is compared.
#pragma once
#include <string>

namespace tess {

// The folder below the Program Files folder and the install directory's name
// below that: "<Program Files>\ZOKRA\Tessarin Suite VT".
constexpr const char kMakerFolder[] = "ZOKRA";
constexpr const char kProductFolder[] = "Tessarin Suite VT";

// True when `command_line` carries `expected_switch` ("/K:" and the key, nine
// characters): the nine characters that start at the first "/K:"
// (case-sensitive), upper-cased, equal the switch. A switch cut short never
// matches; all else on the line is ignored.
bool CommandLineHasLaunchSwitch(const std::string& command_line, const std::string& expected_switch);

// "<program_files>\ZOKRA", or "" when `program_files` is not an absolute path
// (missing, empty or relative): the suite must never be placed at the root of
// whatever drive is current, nor below the current folder.
std::string MakerFolderFor(const std::string& program_files);

// "<program_files>\ZOKRA\Tessarin Suite VT", or "" as MakerFolderFor.
std::string InstallDirFor(const std::string& program_files);

// The launch-key setting's text turned into a key: upper-cased when it is
// exactly six letters or digits, else "" (not a key).
std::string NormalizeLaunchKey(const std::string& setting);

// ASCII upper-casing, as settings are compared ("true" -> "TRUE").
std::string UpperAscii(std::string text);

// The show-window flag passed to the engine: 1 when the setting upper-cases to
// "TRUE", else 0.
int ShowProgressFlag(const std::string& setting);

// The update is unnecessary when the update type is exactly "1" and the agent
// is installed: the engine is not called and the download counts as done (1).
bool InstalledAgentSkipsEngine(const std::string& update_type, bool agent_installed);

// The agent is held back when the caller's download-message setting asks for
// it (`agent_needs_download`: "TRUE" as that caller compares it) and the
// download failed (result 0).
bool AgentHeldBack(bool agent_needs_download, int download_result);

}  // namespace tess
