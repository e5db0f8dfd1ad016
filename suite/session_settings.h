// The settings the update session reads once at load from the Info record
// (HKEY_CURRENT_USER\Software\AppDataLow\Software\ZOKRA\Tessarin Suite VT\Info)
// and how its texts become the session's flags and strings. No Windows API:
// builds and runs natively; the registry reading and the code page's
// upper-casing are handed in.
#pragma once
#include <functional>
#include <string>

struct SessionSettings {
  int m_bProcess = 0;           // Info "Process" is "TRUE": engine files are updated
  int m_bKeyboard = 0;          // Info "Keyboard" is "TRUE"
  int m_bBOIP = 0;              // Info "BOIP" is "TRUE"
  int m_bPatch = 0;             // Info "Patch" is "TRUE"
  int m_bService = 0;           // Info "Service" is "TRUE"
  int m_bNoFeature = 0;         // none of BOIP, Process, Patch, Service is set
  std::string m_sDefaultAllow;  // Info "DefaultAllow", upper-cased
  std::string m_sUrlEngine;     // Info "UrlEngine": base URL of the engine server
  int m_bMouse = 0;             // Info "Mouse" is "TRUE"
  std::string m_sType;          // Info "Type", upper-cased ("USB", "USB1")
  std::string m_sLan;           // Info "Lan": language name overriding the system's
  std::string m_sURL;           // Info "URL": recorded base URL of the update server
  std::string m_sUpdateType;    // Info "UpdateType"
  std::string m_sPolicyIP;      // Info "PolicyIP", upper-cased
  std::string m_sPolicyPort;    // Info "PolicyPort", upper-cased
  std::string m_sDownMsg;       // Info "DownMsg", upper-cased; "TRUE" allows boxes
  std::string m_sCustom;        // Info "Custom", upper-cased: progress text key suffix

  // DownMsg allows warning, cancel and completion boxes.
  bool MessagesAllowed() const { return m_sDownMsg == "TRUE"; }
};

// Reads one Info value by name: its text up to the first zero byte, "" when
// it is missing or cannot be read.
using InfoValueReader = std::function<std::string(const char* name)>;
// Upper-cases a text in the system code page without changing its length.
using TextUpperCaser = std::function<std::string(const std::string& text)>;

// Reads the sixteen Info values through `read`, once each, in this order:
// Process, Keyboard, BOIP, Patch, Service, DefaultAllow, UrlEngine, Mouse,
// Type, Lan, URL, UpdateType, PolicyIP, PolicyPort, DownMsg, Custom.
// UrlEngine, Lan, URL and UpdateType are kept as read; the others are
// upper-cased with `upperCase`. A flag is 1 exactly when its upper-cased text
// is "TRUE"; m_bNoFeature is 1 when none of BOIP, Process, Patch and Service
// is set (Keyboard and Mouse do not count).
SessionSettings ReadSessionSettings(const InfoValueReader& read, const TextUpperCaser& upperCase);
