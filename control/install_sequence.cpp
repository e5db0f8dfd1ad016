#include "install_sequence.h"

#include <windows.h>

#include <new>

#include "agent_launch.h"
#include "debug_output.h"
#include "engine_call.h"
#include "keeper.h"
#include "launch_key.h"
#include "launch_path.h"
#include "launch_rules.h"
#include "loose_values.h"
#include "program_files.h"
#include "program_launch.h"
#include "registry_text.h"
#include "settings_record.h"
#include "suite_registry.h"

namespace tess::control {

SequenceEnd InstallSequence::Run() {
  try {
    return RunSteps();
  } catch (const std::bad_alloc&) {
    return SequenceEnd::kAborted;
  }
}

SequenceEnd InstallSequence::RunSteps() {
  m_nDownloadResult = 0;
  m_bEngineSkipped = false;
  UpdateInstallDir();
  WriteInstallDir(m_sInstallDir);
  // Without an install directory every file below would be read, written or
  // started at the root of the current drive.
  if (m_sInstallDir.empty()) {
    DebugLine("[SarvikWeb]Install directory unavailable");
    return SequenceEnd::kNoInstallDirectory;
  }
  WriteInfoRecord(properties_, m_sInstallDir);

  // The base key is read only when the page arms the bypass.
  const std::string by_pass = properties_.Get(Prop::sByPass);
  if (by_pass == "TRUE" && BypassApplies(by_pass, RegText(HKEY_CURRENT_USER, kSuiteKey, kByPassValue))) {
    DebugLine("[SarvikWeb][Tessarin Suite: ByPass");
    return SequenceEnd::kBypass;
  }

  if (ChooseLaunchPath(properties_.Get(Prop::sDefaultAllow), properties_.Get(Prop::sDownType)) ==
      LaunchPath::kUpdater)
    return StartUpdater();
  return RunEnginePath();
}

void InstallSequence::UpdateInstallDir() {
  // An unusable Program Files folder keeps the directory of the previous run
  // (none on the first): never "\ZOKRA\..." at the current drive's root.
  const std::string dir = InstallDirFor(ReadProgramFilesDir(kControlProgramFilesBytes));
  if (!dir.empty()) m_sInstallDir = dir;
}

SequenceEnd InstallSequence::StartUpdater() {
  if (KeeperRunning()) return SequenceEnd::kKeeperRunning;
  const std::string updater = SystemDirectoryPath(kInstalledUpdaterFile);
  DebugLine("[SarvikWeb]Excute Tsrenew");
  if (!updater.empty()) StartProgram(updater, LaunchSwitch(), m_sInstallDir, SW_SHOW);
  return SequenceEnd::kUpdaterStarted;
}

SequenceEnd InstallSequence::RunEnginePath() {
  if (EngineSkippedForInstalledAgent(properties_.Get(Prop::sUpdateType), m_sInstallDir)) {
    m_bEngineSkipped = true;
    m_nDownloadResult = 1;
  } else {
    DebugLine("[SarvikWeb]Download Engine");
    DownloadInProcess();
  }

  AgentLaunch launch;
  launch.install_dir = m_sInstallDir;
  launch.engine_skipped = m_bEngineSkipped;
  launch.download_result = m_nDownloadResult;
  // The control compares its page's settings exactly.
  launch.quick_link = properties_.Get(Prop::sQuickLinkCreate) == "TRUE";
  launch.agent_needs_download = properties_.Get(Prop::sDownMsg) == "TRUE";
  launch.agent_show = SW_SHOW;
  launch.quick_link_line = "[SarvikWeb]Excute Tsshortcut.exe";
  return LaunchQuickLinkAndAgent(launch) == AgentLaunchEnd::kHeldBack ? SequenceEnd::kAgentHeldBack
                                                                      : SequenceEnd::kAgentStarted;
}

void InstallSequence::DownloadInProcess() {
  static const EngineCallLines kLines = {"[SarvikWeb]Success : Loading Tsfetch.dll",
                                         "[SarvikWeb]Success : NqHTTPDownload", false};
  PropertySet& properties = properties_;
  auto show_progress = [&properties] {
    // The property itself is upper-cased, as the page's later runs see it.
    const std::string upper = UpperAscii(properties.Get(Prop::sShowProgress));
    properties.Set(Prop::sShowProgress, upper);
    return upper == "TRUE" ? 1 : 0;
  };
  m_nDownloadResult = CallEngineDownload(properties_.Get(Prop::sURL), m_sInstallDir, show_progress, kLines);
}

}  // namespace tess::control
