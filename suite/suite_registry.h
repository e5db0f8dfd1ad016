// Registry key and value names that the suite's programs share. No Windows
// API: builds and runs natively.
#pragma once

namespace tess {

// Per user (HKEY_CURRENT_USER).
// Base key: "InstallDir", "IniLocalURL", "ByPass", "EngineVer".
constexpr const char kSuiteKey[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT";
// The Info record: the 53 settings, "LocalURL" and "Update".
constexpr const char kInfoKey[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT\\Info";

// Base key values.
constexpr const char kInstallDirValue[] = "InstallDir";
constexpr const char kByPassValue[] = "ByPass";

// Info record values that more than one program reads.
constexpr const char kUrlValue[] = "URL";
constexpr const char kShowProgressValue[] = "ShowProgress";
constexpr const char kUpdateTypeValue[] = "UpdateType";
constexpr const char kQuickLinkCreateValue[] = "QuickLinkCreate";
constexpr const char kDownMsgValue[] = "DownMsg";

// Per machine (HKEY_LOCAL_MACHINE): where the system names its Program Files
// folder.
constexpr const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char kProgramFilesDirValue[] = "ProgramFilesDir";

}  // namespace tess
