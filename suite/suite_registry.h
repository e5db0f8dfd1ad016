// Where the suite keeps its settings in the registry (per user, HKEY_CURRENT_USER).
#pragma once

namespace tess {

// Base key: "InstallDir", "IniLocalURL", "ByPass", "EngineVer".
constexpr const char kSuiteKey[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT";
// The Info record: the 53 settings, "LocalURL" and "Update".
constexpr const char kInfoKey[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT\\Info";

}  // namespace tess
