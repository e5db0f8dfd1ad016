#include "launch_key.h"

#include <windows.h>

#include "registry_text.h"

namespace tess {

std::string NormalizeLaunchKey(const std::string& setting) {
  if (setting.size() != 6) return "";
  std::string key;
  for (char c : setting) {
    // ASCII only: the key travels on command lines in any code page.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
    key += c;
  }
  return key;
}

std::string LaunchKey() {
  std::string key = NormalizeLaunchKey(RegText(HKEY_LOCAL_MACHINE, kLaunchKeyPolicyKey, kLaunchKeyPolicyValue));
  return key.empty() ? std::string(kBuiltInLaunchKey) : key;
}

std::string LaunchSwitch() { return kLaunchSwitchPrefix + LaunchKey(); }

}  // namespace tess
