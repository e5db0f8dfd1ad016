// The updater program's application object. All of its work happens in
// InitInstance, which always returns FALSE: the program has no window and ends
// when the start-up handler is done.
//
// One run: single instance (mutex "Tsrenew"), launch-key switch on the command
// line, install directory from the Program Files folder, five settings from the
// Info record, the keeper handshake, a 500 ms pause, the engine call (skipped
// when the update type is "1" and the agent is installed), the quick-link
// program and the agent.
#pragma once
#include <windows.h>

#include <string>

namespace tess {

constexpr const char kUpdaterMutex[] = "Tsrenew";
constexpr const char kKeeperWindowClass[] = "TsSentry";
constexpr UINT kKeeperStatusMessage = WM_USER + 4100;  // 5124

class CTsrenewApp {
 public:
  // Runs the whole program on `command_line`; returns FALSE.
  BOOL InitInstance(const std::string& command_line);

 private:
  bool ReadInstallDirectory();
  void ReadSettings();
  bool KeeperAllowsUpdate();
  void RunEngine();
  void LaunchAgent();

  std::string m_sInstallDir;
  std::string m_sURL;
  std::string m_sShowProgress;
  std::string m_sUpdateType;
  std::string m_sQuickLinkCreate;
  std::string m_sDownMsg;
  int m_nDownloadResult = 0;
  bool m_bEngineSkipped = false;
};

}  // namespace tess
