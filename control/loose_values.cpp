/*
 * Writes the control's loose values under HKEY_CURRENT_USER through two helpers. One creates a
 * missing key before writing. The other only opens an existing key, so emptying the values at
 * close never recreates a key that was removed.
 */
#include "loose_values.h"

#include <windows.h>

#include "registry_text.h"
#include "scoped_handle.h"
#include "suite_registry.h"

namespace tess::control {

namespace {

void CreateAndWrite(const char* subkey, const char* name, const std::string& text) {
  ScopedRegKey key;
  // RegCreateKeyExA takes its class argument as a writable string, so an empty array is passed
  // rather than a literal.
  char no_class[] = "";
  // A key that cannot be created is skipped without a report, because the writers return nothing.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, no_class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(key.get(), name, text);
}

// Closing must not bring back keys that are gone (an uninstalled suite).
void OpenAndEmpty(const char* subkey, const char* name) {
  ScopedRegKey key;
  // Read and write access suffice to set a value; the key is never created here.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ | KEY_WRITE, key.receive()) != ERROR_SUCCESS)
    return;
  tess::WriteRegTextToKey(key.get(), name, "");
}

}  // namespace

void WriteInstallDir(const std::string& dir) { CreateAndWrite(tess::kSuiteKey, tess::kInstallDirValue, dir); }

void WriteIniLocalURL(const std::string& state) { CreateAndWrite(tess::kSuiteKey, "IniLocalURL", state); }

void WriteLocalURL(const std::string& address) { CreateAndWrite(tess::kInfoKey, "LocalURL", address); }

// Each value is emptied on its own, so a missing Info key still lets "IniLocalURL" be cleared.
void EmptyTrackingValues() {
  OpenAndEmpty(tess::kSuiteKey, "IniLocalURL");
  OpenAndEmpty(tess::kInfoKey, "LocalURL");
}

}  // namespace tess::control
