// Starting the suite's companion programs from the install directory, shared by
// the updater and the web control.
#pragma once
#include <string>

namespace tess {

constexpr const char kAgentFile[] = "Tswarden.exe";
constexpr const char kStagedAgentFile[] = "$Tswarden.exe";
constexpr const char kQuickLinkFile[] = "Tsshortcut.exe";
// The updater program (Tsrenew.exe) as installed in the system directory, and
// the mutex that lets only one copy of it run.
constexpr const char kInstalledUpdaterFile[] = "TsfetchV.exe";
constexpr const char kUpdaterMutex[] = "Tsrenew";

// True when a search for exactly `path` finds anything (FindFirstFileA): a file
// or a folder.
bool PathPresent(const std::string& path);

// Puts a new agent staged as "$Tswarden.exe" in `install_dir` in place of
// "Tswarden.exe", when the staged one is a file. The installed agent is
// replaced in one step, so a failed move leaves it as it was. Returns true when
// the staged agent was moved. Failures are otherwise silent.
bool PromoteStagedAgent(const std::string& install_dir);

// "<system directory>\<file_name>", or "" when the system directory cannot be
// read within MAX_PATH characters.
std::string SystemDirectoryPath(const char* file_name);

// Starts the program at the full path `program` with ShellExecuteA ("open", no
// owner window), `parameters`, and `working_dir` as its working directory.
// `show` is an SW_ value. Returns true when the shell started it.
bool StartProgram(const std::string& program, const std::string& parameters, const std::string& working_dir,
                  int show);

// Starts `file_name` from `install_dir` with ShellExecuteA ("open", no owner):
// the program is named by its full path in the install directory, never looked
// up along the search path, and runs with the install directory as its working
// directory. `show` is an SW_ value. Returns true when the shell started it.
bool StartInstalledProgram(const std::string& install_dir, const char* file_name,
                           const std::string& parameters, int show);

}  // namespace tess
