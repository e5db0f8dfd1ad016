// The settings as the suite's other programs expect them, written out by hand
// for the tests: they check the code's table and writers against this, never
// against the code's own table.
#pragma once

namespace tess_test {

// One setting under its three names, with its dispatch id and its place in the exchange order. The
// names differ only for BRAND, whose property is sBRAND but whose page parameter is sBrand.
struct ExpectedSetting {
  // Also the suffix in the stream test's values, as in "value of URL".
  const char* value_name;      // Info record value / parameter-file key
  const char* property_name;   // dispatch interface name
  const char* persisted_name;  // name in a page's <param> list
  // Dispatch ids run from 1 to 53 but do not follow table order. For example, SpyTime is 35, while
  // the two entries after it, UpdateType and ScanAD, are 33 and 34.
  long dispid;
  // The one-based place of persisted_name in kExpectedExchangeOrder. WEB is 1 and URL is 2, so
  // sWEB comes first there even though URL precedes WEB in this table. Likewise SpyTime is
  // exchanged at place 35, after ScanAD at 34.
  int exchange_position;
};

// In the order the Info record and the parameter file are written.
constexpr ExpectedSetting kExpectedSettings[] = {
    {"Show", "sShow", "sShow", 2, 3},
    {"Process", "sProcess", "sProcess", 3, 4},
    {"Keyboard", "sKeyboard", "sKeyboard", 5, 5},
    {"BOIP", "sBOIP", "sBOIP", 4, 6},
    {"Patch", "sPatch", "sPatch", 7, 7},
    {"Service", "sService", "sService", 8, 8},
    {"URL", "sURL", "sURL", 1, 2},
    {"WEB", "sWEB", "sWEB", 6, 1},
    {"BRAND", "sBRAND", "sBrand", 9, 9},
    {"ShowProgress", "sShowProgress", "sShowProgress", 10, 10},
    {"AutoClose", "sAutoClose", "sAutoClose", 11, 11},
    {"AutoCloseStr", "sAutoCloseStr", "sAutoCloseStr", 12, 12},
    {"TessarinLink", "sTessarinLink", "sTessarinLink", 13, 13},
    {"ExternalLink", "sExternalLink", "sExternalLink", 14, 14},
    {"ExternalURL", "sExternalURL", "sExternalURL", 15, 15},
    {"DefaultAllow", "sDefaultAllow", "sDefaultAllow", 16, 16},
    {"UrlEngine", "sUrlEngine", "sUrlEngine", 17, 17},
    {"QuickLinkCreate", "sQuickLinkCreate", "sQuickLinkCreate", 18, 18},
    {"QuickLinkName", "sQuickLinkName", "sQuickLinkName", 19, 19},
    {"QuickIconPath", "sQuickIconPath", "sQuickIconPath", 20, 20},
    {"QuickIconName", "sQuickIconName", "sQuickIconName", 22, 21},
    {"QuickLinkURL", "sQuickLinkURL", "sQuickLinkURL", 21, 22},
    {"Mouse", "sMouse", "sMouse", 23, 23},
    {"PatchURL", "sPatchURL", "sPatchURL", 24, 24},
    {"MenuUni", "sMenuUni", "sMenuUni", 25, 25},
    {"BOIPMsg", "sBOIPMsg", "sBOIPMsg", 26, 26},
    {"TessarinURL", "sTessarinURL", "sTessarinURL", 27, 27},
    {"ProcessLink", "sProcessLink", "sProcessLink", 28, 28},
    {"ProcessLinkURL", "sProcessLinkURL", "sProcessLinkURL", 29, 29},
    {"Company", "sCompany", "sCompany", 30, 30},
    {"Lan", "sLan", "sLan", 31, 31},
    {"ScanSpy", "sScanSpy", "sScanSpy", 32, 32},
    {"SpyTime", "sSpyTime", "sSpyTime", 35, 35},
    {"UpdateType", "sUpdateType", "sUpdateType", 33, 33},
    {"ScanAD", "sScanAD", "sScanAD", 34, 34},
    {"Tray", "sTray", "sTray", 36, 36},
    {"Notice", "sNotice", "sNotice", 37, 37},
    {"ByPass", "sByPass", "sByPass", 38, 38},
    {"ScanPass", "sScanPass", "sScanPass", 39, 39},
    {"DownType", "sDownType", "sDownType", 40, 40},
    {"EngineType", "sEngineType", "sEngineType", 41, 41},
    {"PolicyIP", "sPolicyIP", "sPolicyIP", 43, 42},
    {"PolicyPort", "sPolicyPort", "sPolicyPort", 42, 43},
    {"SecureLevel", "sSecureLevel", "sSecureLevel", 44, 44},
    {"OSCheckType", "sOSCheckType", "sOSCheckType", 45, 45},
    {"SecureLevelUser", "sSecureLevelUser", "sSecureLevelUser", 47, 46},
    {"Custom", "sCustom", "sCustom", 46, 47},
    {"KbType", "sKbType", "sKbType", 48, 48},
    {"DownMsg", "sDownMsg", "sDownMsg", 49, 49},
    {"NoticeType", "sNoticeType", "sNoticeType", 50, 50},
    {"SuspectENG", "sSuspectENG", "sSuspectENG", 51, 51},
    {"LiveScanType", "sLiveScanType", "sLiveScanType", 52, 52},
    {"AppClassInfo", "sAppClassInfo", "sAppClassInfo", 53, 53},
};

// The persisted names in the order a property bag or a stream sees them.
constexpr const char* kExpectedExchangeOrder[] = {
    "sWEB",          "sURL",           "sShow",          "sProcess",        "sKeyboard",
    "sBOIP",         "sPatch",         "sService",       "sBrand",          "sShowProgress",
    "sAutoClose",    "sAutoCloseStr",  "sTessarinLink",  "sExternalLink",   "sExternalURL",
    "sDefaultAllow", "sUrlEngine",     "sQuickLinkCreate", "sQuickLinkName", "sQuickIconPath",
    "sQuickIconName", "sQuickLinkURL", "sMouse",         "sPatchURL",       "sMenuUni",
    "sBOIPMsg",      "sTessarinURL",   "sProcessLink",   "sProcessLinkURL", "sCompany",
    "sLan",          "sScanSpy",       "sUpdateType",    "sScanAD",         "sSpyTime",
    "sTray",         "sNotice",        "sByPass",        "sScanPass",       "sDownType",
    "sEngineType",   "sPolicyIP",      "sPolicyPort",    "sSecureLevel",    "sOSCheckType",
    "sSecureLevelUser", "sCustom",     "sKbType",        "sDownMsg",        "sNoticeType",
    "sSuspectENG",   "sLiveScanType",  "sAppClassInfo",
};

// These key paths name no hive; the hive is chosen wherever they are opened. The suite's key sits
// under the AppDataLow branch.
constexpr char kBaseKey[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT";
// kBaseKey with the Info subkey added. It holds the settings record whose values are named by
// value_name.
constexpr char kInfoKeyPath[] = "Software\\AppDataLow\\Software\\ZOKRA\\Tessarin Suite VT\\Info";
// The parent of kBaseKey, one level up.
constexpr char kMakerKey[] = "Software\\AppDataLow\\Software\\ZOKRA";

}  // namespace tess_test
