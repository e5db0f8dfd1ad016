/*
 * Reads the current user's "ProxyEnable" setting; failing to open the key or read the value gives
 * 0.
 */
#include "proxy_probe.h"

#include <windows.h>

#include "scoped_handle.h"

namespace tess::engine {

int IsProxyEnabled() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
    return 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExA(key.get(), "ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    return 0;
  // Any number other than 1, such as 2, gives 0.
  return value == 1 ? 1 : 0;
}

}  // namespace tess::engine
