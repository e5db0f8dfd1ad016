/*
 * Takes the launch key from the machine policy, falls back to the built-in key when the policy
 * gives none, and prefixes it with "/K:".
 */
#include "launch_key.h"

#include <windows.h>

#include "launch_rules.h"
#include "policy_list.h"

namespace tess {

std::string LaunchKey() {
  const PolicyText policy = ReadPolicyText(kLaunchKeyPolicyValue);
  std::string key = NormalizeLaunchKey(policy.state == PolicyText::State::kText ? policy.text : std::string());
  return key.empty() ? std::string(kBuiltInLaunchKey) : key;
}

std::string LaunchSwitch() { return kLaunchSwitchPrefix + LaunchKey(); }

}  // namespace tess
