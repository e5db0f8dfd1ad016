// The install-and-launch sequence's choices, as data (no Windows API): whether
// the bypass stops the run, and which path the update takes.
#pragma once
#include <string>

namespace tess::control {

enum class LaunchPath {
  kUpdater,  // start the updater program (TsfetchV.exe) and leave the rest to it
  kEngine,   // run the engine in this process, then the quick link and the agent
};

// The bypass applies when the page's `sByPass` is exactly "TRUE" and the base
// key's "ByPass" is exactly "1".
bool BypassApplies(const std::string& by_pass_property, const std::string& by_pass_value);

// The brand word that sends a site's updates through the updater program.
constexpr const char kUpdaterBrand[] = "BRELANT";

// The updater path when `sDefaultAllow` upper-cases to "BRELANT" or
// `sDownType` is exactly "1"; the engine path otherwise.
LaunchPath ChooseLaunchPath(const std::string& default_allow, const std::string& down_type);

}  // namespace tess::control
