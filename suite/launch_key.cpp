#include "launch_key.h"

#include <windows.h>

#include "launch_rules.h"
#include "registry_text.h"

namespace tess {

std::string LaunchKey() {
  std::string key = NormalizeLaunchKey(RegText(HKEY_LOCAL_MACHINE, kLaunchKeyPolicyKey, kLaunchKeyPolicyValue));
  return key.empty() ? std::string(kBuiltInLaunchKey) : key;
}

std::string LaunchSwitch() { return kLaunchSwitchPrefix + LaunchKey(); }

}  // namespace tess
