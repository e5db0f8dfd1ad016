/*
 * Fills a SessionSettings from the Info record by walking a table of value names, each bound
 * through a member pointer to either a text or a flag. Reading and upper-casing are supplied by
 * the caller. The no-feature flag is derived after the loop from four of the flags.
 */
#include "session_settings.h"

#include <cstddef>

namespace {

// One Info value: where it lands, and whether it is upper-cased first. Flags
// keep only whether the text was "TRUE".
struct InfoSetting {
  const char* name;
  bool upperCase;
  // In each entry exactly one of `text` and `flag` is set, and the other is null.
  std::string SessionSettings::*text;
  int SessionSettings::*flag;
};

// The table order is the read order the header promises; reordering it changes the sequence of
// calls to `read`.
const InfoSetting kInfoSettings[] = {
    {"Process", true, nullptr, &SessionSettings::m_bProcess},
    {"Keyboard", true, nullptr, &SessionSettings::m_bKeyboard},
    {"BOIP", true, nullptr, &SessionSettings::m_bBOIP},
    {"Patch", true, nullptr, &SessionSettings::m_bPatch},
    {"Service", true, nullptr, &SessionSettings::m_bService},
    {"DefaultAllow", true, &SessionSettings::m_sDefaultAllow, nullptr},
    {"UrlEngine", false, &SessionSettings::m_sUrlEngine, nullptr},
    {"Mouse", true, nullptr, &SessionSettings::m_bMouse},
    {"Type", true, &SessionSettings::m_sType, nullptr},
    {"Lan", false, &SessionSettings::m_sLan, nullptr},
    {"URL", false, &SessionSettings::m_sURL, nullptr},
    {"UpdateType", false, &SessionSettings::m_sUpdateType, nullptr},
    {"PolicyIP", true, &SessionSettings::m_sPolicyIP, nullptr},
    {"PolicyPort", true, &SessionSettings::m_sPolicyPort, nullptr},
    {"DownMsg", true, &SessionSettings::m_sDownMsg, nullptr},
    {"Custom", true, &SessionSettings::m_sCustom, nullptr},
};

}  // namespace

SessionSettings ReadSessionSettings(const InfoValueReader& read, const TextUpperCaser& upperCase) {
  SessionSettings settings;
  for (const InfoSetting& setting : kInfoSettings) {
    std::string value = read(setting.name);
    // Every flag entry is upper-cased before the test, so "true" or "True" also sets it.
    if (setting.upperCase) value = upperCase(value);
    if (setting.text) settings.*setting.text = value;
    // Exactly "TRUE": "1", " TRUE" or "TRUE1" leave the flag off.
    if (setting.flag) settings.*setting.flag = value == "TRUE" ? 1 : 0;
  }
  // Derived only after the loop, once the four flags hold their final values; Keyboard or Mouse
  // alone still gives m_bNoFeature 1.
  settings.m_bNoFeature =
      !settings.m_bBOIP && !settings.m_bProcess && !settings.m_bPatch && !settings.m_bService ? 1 : 0;
  return settings;
}
