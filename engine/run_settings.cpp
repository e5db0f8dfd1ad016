/*
 * Loads the session's Info settings at InitInstance, writes the uninstall entry and probes the
 * proxy setting. InitInstance resets the session's counters, reads every kInfoSettings value in
 * table order into a local array, and copies string fields at once. It then chooses the language
 * file and only afterwards turns the saved values into feature flags and m_bNoFeature. The system
 * folder is read last, before the base class's InitInstance.
 */
#include "run_settings.h"

#include <windows.h>

#include <string>

#include "ansi_text.h"
#include "down_engine_app.h"
#include "language.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace {

// The Info values the session reads at load, in reading order. Each lands in a
// string field, or only sets a feature flag when it equals "TRUE" after
// upper-casing.
struct InfoSetting {
  const char* name;
  bool upperCase;
  // The string member that receives the value, or null; in each row exactly one of field and flag
  // is set.
  std::string CDownEngineApp::*field;
  // The int member set to 1 or 0 from the value, or null.
  int CDownEngineApp::*flag;
};

const InfoSetting kInfoSettings[] = {
    {"Process", true, nullptr, &CDownEngineApp::m_bProcess},
    {"Keyboard", true, nullptr, &CDownEngineApp::m_bKeyboard},
    {"BOIP", true, nullptr, &CDownEngineApp::m_bBOIP},
    {"Patch", true, nullptr, &CDownEngineApp::m_bPatch},
    {"Service", true, nullptr, &CDownEngineApp::m_bService},
    {"DefaultAllow", true, &CDownEngineApp::m_sDefaultAllow, nullptr},
    {"UrlEngine", false, &CDownEngineApp::m_sUrlEngine, nullptr},
    {"Mouse", true, nullptr, &CDownEngineApp::m_bMouse},
    {"Type", true, &CDownEngineApp::m_sType, nullptr},
    {"Lan", false, &CDownEngineApp::m_sLan, nullptr},
    {"URL", false, &CDownEngineApp::m_sURL, nullptr},
    {"UpdateType", false, &CDownEngineApp::m_sUpdateType, nullptr},
    {"PolicyIP", true, &CDownEngineApp::m_sPolicyIP, nullptr},
    {"PolicyPort", true, &CDownEngineApp::m_sPolicyPort, nullptr},
    {"DownMsg", true, &CDownEngineApp::m_sDownMsg, nullptr},
    {"Custom", true, &CDownEngineApp::m_sCustom, nullptr},
};
constexpr size_t kInfoSettingCount = sizeof(kInfoSettings) / sizeof(kInfoSettings[0]);

}  // namespace

bool CDownEngineApp::InitInstance() {
  m_bUserStopped = 0;
  m_bContinue = 1;
  m_nTotalSize = 0;
  m_nDoneSize = 0;
  m_bCopyDown = 0;
  m_hPacker.reset();

  // Values are kept so the flags can be set after the language file is chosen; when the key cannot
  // be opened all stay empty, every flag becomes 0 and the string fields keep what they held.
  std::string values[kInfoSettingCount];
  tess::ScopedRegKey info;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, KEY_READ, info.receive()) == ERROR_SUCCESS) {
    for (size_t i = 0; i < kInfoSettingCount; ++i) {
      const InfoSetting& setting = kInfoSettings[i];
      // A missing or over-long value leaves the text empty.
      tess::ReadRegText(info.get(), "", setting.name, &values[i]);
      // Upper-casing makes "true" equal "TRUE"; URL, Lan, UrlEngine and UpdateType keep their
      // case.
      if (setting.upperCase) values[i] = tess::UpperCase(values[i]);
      if (setting.field) this->*setting.field = values[i];
    }
    info.reset();
  }

  ChooseLanguageFile(*this);

  for (size_t i = 0; i < kInfoSettingCount; ++i) {
    const InfoSetting& setting = kInfoSettings[i];
    // For example, "Patch" set to "yes" becomes "YES" and sets m_bPatch to 0; "true" becomes
    // "TRUE" and sets it to 1.
    if (setting.flag) this->*setting.flag = values[i] == "TRUE" ? 1 : 0;
  }
  // 1 only when BOIP, Process, Patch and Service are all off; Keyboard and Mouse do not count.
  m_bNoFeature = !m_bBOIP && !m_bProcess && !m_bPatch && !m_bService ? 1 : 0;

  // Filled before the uninstall entry is written, whose "UninstallString" is built from it.
  GetSystemDirectoryA(m_szSystemDir, MAX_PATH);
  return tess::DllApplication::InitInstance();
}

void WriteUninstallEntry(CDownEngineApp& app) {
  // Compared exactly; Type was upper-cased at load, so "usb1" also skips.
  if (app.m_sType == "USB1") return;
  // Deleting first means only the three values written below remain.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  tess::ScopedRegKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(key.get(), "DisplayName",
                          app.m_sType == "USB" ? "Tessarin Suite for USB" : "Tessarin Suite VT");
  tess::WriteRegTextToKey(key.get(), "UninstallString", std::string(app.m_szSystemDir) + "\\tsdropV.exe");
  tess::WriteRegTextToKey(key.get(), "Publisher", "ZOKRA");
}

int IsProxyEnabled() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExA(key.get(), "ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    return 0;
  return value == 1 ? 1 : 0;
}
