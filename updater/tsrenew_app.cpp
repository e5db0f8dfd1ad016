#include "tsrenew_app.h"

#include <shlobj.h>

#include "debug_output.h"
#include "engine_call.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_launch.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace tess {

namespace {

constexpr const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

}  // namespace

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
  ReadSettings();

  if (!KeeperAllowsUpdate()) return FALSE;
  Sleep(500);

  m_nDownloadResult = 0;
  if (m_sUpdateType == "1" && PathPresent(m_sInstallDir + "\\" + kAgentFile)) {
    m_bEngineSkipped = true;
    m_nDownloadResult = 1;
  } else {
    DebugLine("[SarvikWeb]Download Engine");
    RunEngine();
  }

  if (m_sQuickLinkCreate == "TRUE") StartInstalledProgram(m_sInstallDir, kQuickLinkFile, "", SW_HIDE);
  LaunchAgent();
  return FALSE;
}

bool CTsrenewApp::ReadInstallDirectory() {
  std::string program_files;
  ReadRegText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", &program_files);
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

void CTsrenewApp::ReadSettings() {
  m_sURL = RegText(HKEY_CURRENT_USER, kInfoKey, "URL");
  m_sShowProgress = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, "ShowProgress"));
  m_sUpdateType = RegText(HKEY_CURRENT_USER, kInfoKey, "UpdateType");
  m_sQuickLinkCreate = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, "QuickLinkCreate"));
  m_sDownMsg = UpperAscii(RegText(HKEY_CURRENT_USER, kInfoKey, "DownMsg"));
}

bool CTsrenewApp::KeeperAllowsUpdate() {
  HWND keeper = FindWindowA(kKeeperWindowClass, nullptr);
  if (!keeper) return true;
  DebugLine("SendMsg Check Status");
  if (SendMessageA(keeper, kKeeperStatusMessage, 0, 0) != 1) return false;
  DebugLine("Check Status:close");
  SendMessageA(keeper, WM_CLOSE, 0, 0);
  return true;
}

void CTsrenewApp::RunEngine() {
  static const EngineCallLines kLines = {"Success : Loading Tsfetch.dll", "Success : NqHTTPDownload", true};
  const int flag = ShowProgressFlag(m_sShowProgress);
  m_nDownloadResult = CallEngineDownload(m_sURL, m_sInstallDir, [flag] { return flag; }, kLines);
}

void CTsrenewApp::LaunchAgent() {
  if (m_sDownMsg == "TRUE" && m_nDownloadResult == 0) {
    DebugLine("[QVX] download = FALSE");
    return;
  }
  if (m_bEngineSkipped) {
    PromoteStagedAgent(m_sInstallDir);
    Sleep(100);
  }
  StartInstalledProgram(m_sInstallDir, kAgentFile, LaunchSwitch(), SW_SHOWNORMAL);
}

}  // namespace tess
