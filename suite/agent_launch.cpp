#include "agent_launch.h"

#include <windows.h>

#include "debug_output.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_launch.h"

namespace tess {

bool EngineSkippedForInstalledAgent(const std::string& update_type, const std::string& install_dir) {
  // The file is looked for only when the update type could skip the engine.
  return update_type == "1" && InstalledAgentSkipsEngine(update_type, PathPresent(install_dir + "\\" + kAgentFile));
}

AgentLaunchEnd LaunchQuickLinkAndAgent(const AgentLaunch& launch) {
  if (launch.quick_link_line) DebugLine(launch.quick_link_line);
  if (launch.quick_link) StartInstalledProgram(launch.install_dir, kQuickLinkFile, "", SW_HIDE);

  if (AgentHeldBack(launch.agent_needs_download, launch.download_result)) {
    DebugLine("[QVX] download = FALSE");
    return AgentLaunchEnd::kHeldBack;
  }
  if (launch.engine_skipped) {
    PromoteStagedAgent(launch.install_dir);
    // A short pause between moving the new agent into place and starting it,
    // on the skipped path only, as both callers have always made it.
    Sleep(100);
  }
  StartInstalledProgram(launch.install_dir, kAgentFile, LaunchSwitch(), launch.agent_show);
  return AgentLaunchEnd::kStarted;
}

}  // namespace tess
