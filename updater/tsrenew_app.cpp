#include "tsrenew_app.h"

#include <shlobj.h>

#include "agent_launch.h"
#include "debug_output.h"
#include "engine_call.h"
#include "keeper.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_files.h"
#include "program_launch.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace tess {

bool UpdaterSettings::operator==(const UpdaterSettings& other) const {
  return m_sURL == other.m_sURL && m_sShowProgress == other.m_sShowProgress &&
         m_sUpdateType == other.m_sUpdateType && m_sQuickLinkCreate == other.m_sQuickLinkCreate &&
         m_sDownMsg == other.m_sDownMsg;
}

UpdaterSettings ReadUpdaterSettings() {
  UpdaterSettings settings;
  settings.m_sURL = RegText(HKEY_CURRENT_USER, kInfoKey, kUrlValue);
  settings.m_sShowProgress = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, kShowProgressValue));
  settings.m_sUpdateType = RegText(HKEY_CURRENT_USER, kInfoKey, kUpdateTypeValue);
  settings.m_sQuickLinkCreate = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, kQuickLinkCreateValue));
  settings.m_sDownMsg = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, kDownMsgValue));
  return settings;
}

BOOL CTsrenewApp::InitInstance(const std::string& command_line) {
  // Held until the program ends; a second copy sees ERROR_ALREADY_EXISTS.
  ScopedHandle mutex(CreateMutexA(nullptr, TRUE, kUpdaterMutex));
  // No handle means no guard against a second copy: do not run unguarded.
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return FALSE;

  if (!CommandLineHasLaunchSwitch(command_line, LaunchSwitch())) return FALSE;

  if (!ReadInstallDirectory()) {
    DebugLine("[SarvikWeb]Install directory unavailable");
    return FALSE;
  }
  m_settings = ReadUpdaterSettings();

  if (AskKeeperToClose() == KeeperAnswer::kRefused) return FALSE;
  Sleep(500);

  m_nDownloadResult = 0;
  if (EngineSkippedForInstalledAgent(m_settings.m_sUpdateType, m_sInstallDir)) {
    m_bEngineSkipped = true;
    m_nDownloadResult = 1;
  } else {
    DebugLine("[SarvikWeb]Download Engine");
    RunEngine();
  }

  AgentLaunch launch;
  launch.install_dir = m_sInstallDir;
  launch.engine_skipped = m_bEngineSkipped;
  launch.download_result = m_nDownloadResult;
  launch.quick_link = m_settings.m_sQuickLinkCreate == "TRUE";
  launch.agent_needs_download = m_settings.m_sDownMsg == "TRUE";
  launch.agent_show = SW_SHOWNORMAL;
  LaunchQuickLinkAndAgent(launch);
  return FALSE;
}

bool CTsrenewApp::ReadInstallDirectory() {
  const std::string program_files = ReadProgramFilesDir(kUpdaterProgramFilesBytes);
  // Without an absolute Program Files folder every path below would land at the
  // root of the current drive, where any user may have put a "Tswarden.exe"
  // for this elevated program to start.
  const std::string maker = MakerFolderFor(program_files);
  if (maker.empty()) return false;
  CreateDirectoryA(maker.c_str(), nullptr);
  m_sInstallDir = InstallDirFor(program_files);
  CreateDirectoryA(m_sInstallDir.c_str(), nullptr);

  // The per-user folders are only created; nothing here reads them.
  char app_data[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data))) {
    const std::string user_maker = std::string(app_data) + "\\" + kMakerFolder;
    CreateDirectoryA(user_maker.c_str(), nullptr);
    CreateDirectoryA((user_maker + "\\" + kProductFolder).c_str(), nullptr);
  }
  return true;
}

bool CTsrenewApp::SettingsUnchanged() const {
  if (ReadUpdaterSettings() == m_settings) return true;
  DebugLine(kSettingsChangedLine);
  return false;
}

void CTsrenewApp::RunEngine() {
  static const EngineCallLines kLines = {"Success : Loading Tsfetch.dll", "Success : NqHTTPDownload", true};
  const int flag = ShowProgressFlag(m_settings.m_sShowProgress);
  // The engine has read the record at load when this check runs: equal values
  // now mean it works on what this program decided on.
  m_nDownloadResult = CallEngineDownload(m_settings.m_sURL, m_sInstallDir, [flag] { return flag; }, kLines,
                                         [this] { return SettingsUnchanged(); });
}

}  // namespace tess
