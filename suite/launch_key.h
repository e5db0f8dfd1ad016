// The launch key: six characters that the updater, the web control and the
// agent share. The control and the updater pass it as the launch-key switch
// "/K:" followed by the key; the updater and the agent refuse to run without it.
//
// The key is built in (kBuiltInLaunchKey). An administrator may replace it for a
// whole machine with the REG_SZ value "LaunchKey" under
//   HKEY_LOCAL_MACHINE\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT
// (a location only administrators can write). The value must be exactly six
// letters or digits; any other value is ignored and the built-in key applies,
// so a damaged setting never leaves the programs without a key they agree on.
#pragma once
#include <string>

#include "policy_values.h"

namespace tess {

constexpr const char* kLaunchKeyPolicyKey = kPolicyKeyPath;
constexpr const char* kLaunchKeyPolicyValue = kLaunchKeyPolicy;
constexpr const char kBuiltInLaunchKey[] = "QZ7TSV";
constexpr const char kLaunchSwitchPrefix[] = "/K:";

// The key in force: the machine's setting when it is valid, else the built-in
// key; always in upper case.
std::string LaunchKey();

// The switch as it is passed to a program: "/K:" and the key, nine characters.
std::string LaunchSwitch();

}  // namespace tess
