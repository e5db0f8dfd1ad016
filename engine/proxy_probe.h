// Whether the current user's Internet settings have a proxy switched on.
#pragma once

namespace tess::engine {

// HKEY_CURRENT_USER: the Internet settings that hold "ProxyEnable".
constexpr const char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// 1 when "ProxyEnable" reads into a 4-byte number as 1, else 0 (missing key
// or value, any other number; the value's type is not checked).
int IsProxyEnabled();

}  // namespace tess::engine
