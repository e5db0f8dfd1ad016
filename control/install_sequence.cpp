#include "install_sequence.h"

#include <windows.h>

#include <new>

#include "debug_output.h"
#include "engine_call.h"
#include "launch_key.h"
#include "launch_path.h"
#include "launch_rules.h"
#include "loose_values.h"
#include "program_launch.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "settings_record.h"
#include "suite_registry.h"

namespace tess::control {

namespace {

constexpr const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr DWORD kProgramFilesBytes = 128;
constexpr const char kUpdaterProgram[] = "TsfetchV.exe";
constexpr const char kKeeperWindowClass[] = "TsSentry";

// "ProgramFilesDir" read with at most 128 bytes; "" when the key, the value
// or the room is missing.
std::string ReadProgramFilesDir() {
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return "";
  char value[kProgramFilesBytes + 1] = {};
  DWORD size = kProgramFilesBytes;
  if (RegQueryValueExA(key.get(), "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS)
    return "";
  return value;
}

}  // namespace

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
  if (by_pass == "TRUE" && BypassApplies(by_pass, RegText(HKEY_CURRENT_USER, kSuiteKey, "ByPass"))) {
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
  const std::string dir = InstallDirFor(ReadProgramFilesDir());
  if (!dir.empty()) m_sInstallDir = dir;
}

SequenceEnd InstallSequence::StartUpdater() {
  if (FindWindowA(kKeeperWindowClass, nullptr)) return SequenceEnd::kKeeperRunning;
  const std::string updater = SystemDirectoryPath(kUpdaterProgram);
  DebugLine("[SarvikWeb]Excute Tsrenew");
  if (!updater.empty()) StartProgram(updater, LaunchSwitch(), m_sInstallDir, SW_SHOW);
  return SequenceEnd::kUpdaterStarted;
}

SequenceEnd InstallSequence::RunEnginePath() {
  if (properties_.Get(Prop::sUpdateType) == "1" && PathPresent(m_sInstallDir + "\\" + kAgentFile)) {
    m_bEngineSkipped = true;
    m_nDownloadResult = 1;
  } else {
    DebugLine("[SarvikWeb]Download Engine");
    DownloadInProcess();
  }

  DebugLine("[SarvikWeb]Excute Tsshortcut.exe");
  if (properties_.Get(Prop::sQuickLinkCreate) == "TRUE")
    StartInstalledProgram(m_sInstallDir, kQuickLinkFile, "", SW_HIDE);

  if (properties_.Get(Prop::sDownMsg) == "TRUE" && m_nDownloadResult == 0) {
    DebugLine("[QVX] download = FALSE");
    return SequenceEnd::kAgentHeldBack;
  }
  if (m_bEngineSkipped) {
    PromoteStagedAgent(m_sInstallDir);
    Sleep(100);
  }
  StartInstalledProgram(m_sInstallDir, kAgentFile, LaunchSwitch(), SW_SHOW);
  return SequenceEnd::kAgentStarted;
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
