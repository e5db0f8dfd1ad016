// The updater program's application object. All of its work happens in
// InitInstance, which always returns FALSE: the program has no window and ends
// when the start-up handler is done.
//
// One run: single instance (mutex "Tsrenew"), launch-key switch on the command
// line, install directory from the Program Files folder, five settings from the
// Info record, the keeper handshake, a 500 ms pause, the engine call (skipped
// when the update type is "1" and the agent is installed), the quick-link
// program and the agent.
//
// The engine reads the Info record again when it loads. The updater calls it
// only when, read again after that load, the five settings are still the ones
// it decided on; otherwise it writes kSettingsChangedLine and the download
// counts as failed. So the elevated engine never acts on a value (say an
// "UpdateType" of "1", which lets it delete the agent after a failed update)
// that the updater did not see.
#pragma once
#include <windows.h>

#include <string>

namespace tess {

constexpr const char kSettingsChangedLine[] = "[SarvikWeb]Info record changed before the engine call: no update";

// The five Info values the updater acts on, read into 600 bytes each; a
// missing value or key reads as "".
struct UpdaterSettings {
  std::string m_sURL;              // as stored
  std::string m_sShowProgress;     // upper-cased
  std::string m_sUpdateType;       // as stored
  std::string m_sQuickLinkCreate;  // upper-cased
  std::string m_sDownMsg;          // upper-cased

  bool operator==(const UpdaterSettings& other) const;
  bool operator!=(const UpdaterSettings& other) const { return !(*this == other); }
};

// Reads the five values from the Info record now.
UpdaterSettings ReadUpdaterSettings();

class CTsrenewApp {
 public:
  // Runs the whole program on `command_line`; returns FALSE.
  BOOL InitInstance(const std::string& command_line);

 private:
  bool ReadInstallDirectory();
  void RunEngine();
  bool SettingsUnchanged() const;

  std::string m_sInstallDir;
  UpdaterSettings m_settings;
  int m_nDownloadResult = 0;
  bool m_bEngineSkipped = false;
};

}  // namespace tess
