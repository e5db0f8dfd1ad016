// What the updater and the web control do once the update has run (or was
// found unnecessary): start the quick-link program when asked, then start the
// agent, unless the failed download holds it back. The two callers differ
// only in what AgentLaunch says.
#pragma once
#include <string>

namespace tess {

// True when the update type is exactly "1" and "<install_dir>\Tswarden.exe"
// exists (file or folder, see PathPresent): the engine is not called.
bool EngineSkippedForInstalledAgent(const std::string& update_type, const std::string& install_dir);

struct AgentLaunch {
  std::string install_dir;
  bool engine_skipped = false;        // the installed agent made the update unnecessary
  int download_result = 0;            // the engine's result, 1 when skipped
  bool quick_link = false;            // the quick-link setting is "TRUE" as the caller compares it
  bool agent_needs_download = false;  // the download-message setting is "TRUE" as the caller compares it
  int agent_show = 0;                 // SW_ value of the agent's window
  const char* quick_link_line = nullptr;  // debug line written before the quick-link step, or none
};

enum class AgentLaunchEnd {
  kHeldBack,  // download failed and the agent depends on it: "[QVX] download = FALSE"
  kStarted,   // the agent was asked to start (its start result is not checked)
};

// In order: `quick_link_line` when given; "Tsshortcut.exe" from the install
// directory, hidden, when `quick_link`; then either "[QVX] download = FALSE"
// (held back, see AgentHeldBack) or, after putting a staged "$Tswarden.exe" in
// place and waiting 100 ms when the engine was skipped, "Tswarden.exe" with
// the launch-key switch from the install directory, shown as `agent_show`.
AgentLaunchEnd LaunchQuickLinkAndAgent(const AgentLaunch& launch);

}  // namespace tess
