/*
 * Registers the suite in the machine's list of installed programs by recreating its uninstall key.
 * The display name is chosen from the session's type, and the uninstaller path is built under the
 * system directory.
 */
#include "uninstall_entry.h"

#include <windows.h>

#include "registry_text.h"
#include "scoped_handle.h"

namespace tess::engine {

void WriteUninstallEntry(const SessionSettings& settings, const std::string& systemDir) {
  const std::string& type = settings.m_sType;
  // This return comes before the delete, so a "USB1" session leaves any existing entry untouched.
  if (type == "USB1") return;
  // Deleted first, so that no value of an older entry stays behind.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  tess::ScopedRegKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(key.get(), "DisplayName", type == "USB" ? "Tessarin Suite for USB" : "Tessarin Suite VT");
  tess::WriteRegTextToKey(key.get(), "UninstallString", systemDir + "\\tsdropV.exe");
  tess::WriteRegTextToKey(key.get(), "Publisher", "ZOKRA");
}

}  // namespace tess::engine
