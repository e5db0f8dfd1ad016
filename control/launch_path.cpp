/*
 * Turns the page's bypass, brand and download-type texts into the two launch decisions by exact
 * text comparison.
 */
#include "launch_path.h"

#include "launch_rules.h"

namespace tess::control {

bool BypassApplies(const std::string& by_pass_property, const std::string& by_pass_value) {
  return by_pass_property == "TRUE" && by_pass_value == "1";
}

LaunchPath ChooseLaunchPath(const std::string& default_allow, const std::string& down_type) {
  // Either condition alone picks the updater.
  if (tess::UpperAscii(default_allow) == kUpdaterBrand || down_type == "1") return LaunchPath::kUpdater;
  return LaunchPath::kEngine;
}

}  // namespace tess::control
