// Run-time settings and environment probes of the engine: the Info values read
// at load (CDownEngineApp::InitInstance, defined in run_settings.cpp), the
// uninstall entry, and the proxy probe.
#pragma once

class CDownEngineApp;

// HKEY_LOCAL_MACHINE: the suite's entry in the list of installed programs.
constexpr const char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessarin Suite VT";
// HKEY_CURRENT_USER: the Internet settings that hold "ProxyEnable".
constexpr const char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Rewrites the uninstall entry ("DisplayName", "UninstallString", "Publisher")
// unless app.m_sType is "USB1". Silent when the key cannot be created (no
// administrator rights).
void WriteUninstallEntry(CDownEngineApp& app);

// 1 when the current user's "ProxyEnable" reads as the number 1, else 0.
int IsProxyEnabled();
