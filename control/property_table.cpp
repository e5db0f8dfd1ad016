/*
 * Holds the fixed table of the 53 persisted string properties and checks it at compile time. Each
 * row pairs a Prop enumerator with its names and numbers, among them a dispatch identifier and an
 * exchange position. Static assertions require the rows to follow enumerator order and both
 * numberings to be permutations of 1..53. The exchange order is an array of row pointers built at
 * compile time from the positions, and a dispatch identifier is found by a linear scan.
 */
#include "property_table.h"

namespace tess::control {

namespace {

// Rows must stay in enumerator order, because the assertion below refuses any other. Of all the
// rows, only the sShow row has a true final field.
constexpr std::array<PropertyInfo, kPropertyCount> kTable = {{
    {Prop::sShow, "Show", "sShow", "sShow", 2, 3, true},
    {Prop::sProcess, "Process", "sProcess", "sProcess", 3, 4, false},
    {Prop::sKeyboard, "Keyboard", "sKeyboard", "sKeyboard", 5, 5, false},
    {Prop::sBOIP, "BOIP", "sBOIP", "sBOIP", 4, 6, false},
    {Prop::sPatch, "Patch", "sPatch", "sPatch", 7, 7, false},
    {Prop::sService, "Service", "sService", "sService", 8, 8, false},
    {Prop::sURL, "URL", "sURL", "sURL", 1, 2, false},
    {Prop::sWEB, "WEB", "sWEB", "sWEB", 6, 1, false},
    {Prop::sBRAND, "BRAND", "sBRAND", "sBrand", 9, 9, false},
    {Prop::sShowProgress, "ShowProgress", "sShowProgress", "sShowProgress", 10, 10, false},
    {Prop::sAutoClose, "AutoClose", "sAutoClose", "sAutoClose", 11, 11, false},
    {Prop::sAutoCloseStr, "AutoCloseStr", "sAutoCloseStr", "sAutoCloseStr", 12, 12, false},
    {Prop::sTessarinLink, "TessarinLink", "sTessarinLink", "sTessarinLink", 13, 13, false},
    {Prop::sExternalLink, "ExternalLink", "sExternalLink", "sExternalLink", 14, 14, false},
    {Prop::sExternalURL, "ExternalURL", "sExternalURL", "sExternalURL", 15, 15, false},
    {Prop::sDefaultAllow, "DefaultAllow", "sDefaultAllow", "sDefaultAllow", 16, 16, false},
    {Prop::sUrlEngine, "UrlEngine", "sUrlEngine", "sUrlEngine", 17, 17, false},
    {Prop::sQuickLinkCreate, "QuickLinkCreate", "sQuickLinkCreate", "sQuickLinkCreate", 18, 18, false},
    {Prop::sQuickLinkName, "QuickLinkName", "sQuickLinkName", "sQuickLinkName", 19, 19, false},
    {Prop::sQuickIconPath, "QuickIconPath", "sQuickIconPath", "sQuickIconPath", 20, 20, false},
    {Prop::sQuickIconName, "QuickIconName", "sQuickIconName", "sQuickIconName", 22, 21, false},
    {Prop::sQuickLinkURL, "QuickLinkURL", "sQuickLinkURL", "sQuickLinkURL", 21, 22, false},
    {Prop::sMouse, "Mouse", "sMouse", "sMouse", 23, 23, false},
    {Prop::sPatchURL, "PatchURL", "sPatchURL", "sPatchURL", 24, 24, false},
    {Prop::sMenuUni, "MenuUni", "sMenuUni", "sMenuUni", 25, 25, false},
    {Prop::sBOIPMsg, "BOIPMsg", "sBOIPMsg", "sBOIPMsg", 26, 26, false},
    {Prop::sTessarinURL, "TessarinURL", "sTessarinURL", "sTessarinURL", 27, 27, false},
    {Prop::sProcessLink, "ProcessLink", "sProcessLink", "sProcessLink", 28, 28, false},
    {Prop::sProcessLinkURL, "ProcessLinkURL", "sProcessLinkURL", "sProcessLinkURL", 29, 29, false},
    {Prop::sCompany, "Company", "sCompany", "sCompany", 30, 30, false},
    {Prop::sLan, "Lan", "sLan", "sLan", 31, 31, false},
    {Prop::sScanSpy, "ScanSpy", "sScanSpy", "sScanSpy", 32, 32, false},
    {Prop::sSpyTime, "SpyTime", "sSpyTime", "sSpyTime", 35, 35, false},
    {Prop::sUpdateType, "UpdateType", "sUpdateType", "sUpdateType", 33, 33, false},
    {Prop::sScanAD, "ScanAD", "sScanAD", "sScanAD", 34, 34, false},
    {Prop::sTray, "Tray", "sTray", "sTray", 36, 36, false},
    {Prop::sNotice, "Notice", "sNotice", "sNotice", 37, 37, false},
    {Prop::sByPass, "ByPass", "sByPass", "sByPass", 38, 38, false},
    {Prop::sScanPass, "ScanPass", "sScanPass", "sScanPass", 39, 39, false},
    {Prop::sDownType, "DownType", "sDownType", "sDownType", 40, 40, false},
    {Prop::sEngineType, "EngineType", "sEngineType", "sEngineType", 41, 41, false},
    {Prop::sPolicyIP, "PolicyIP", "sPolicyIP", "sPolicyIP", 43, 42, false},
    {Prop::sPolicyPort, "PolicyPort", "sPolicyPort", "sPolicyPort", 42, 43, false},
    {Prop::sSecureLevel, "SecureLevel", "sSecureLevel", "sSecureLevel", 44, 44, false},
    {Prop::sOSCheckType, "OSCheckType", "sOSCheckType", "sOSCheckType", 45, 45, false},
    {Prop::sSecureLevelUser, "SecureLevelUser", "sSecureLevelUser", "sSecureLevelUser", 47, 46, false},
    {Prop::sCustom, "Custom", "sCustom", "sCustom", 46, 47, false},
    {Prop::sKbType, "KbType", "sKbType", "sKbType", 48, 48, false},
    {Prop::sDownMsg, "DownMsg", "sDownMsg", "sDownMsg", 49, 49, false},
    {Prop::sNoticeType, "NoticeType", "sNoticeType", "sNoticeType", 50, 50, false},
    {Prop::sSuspectENG, "SuspectENG", "sSuspectENG", "sSuspectENG", 51, 51, false},
    {Prop::sLiveScanType, "LiveScanType", "sLiveScanType", "sLiveScanType", 52, 52, false},
    {Prop::sAppClassInfo, "AppClassInfo", "sAppClassInfo", "sAppClassInfo", 53, 53, false},
}};

// The table is checked where it is compiled: rows in enumerator order, and the
// dispatch identifiers and exchange positions each a permutation of 1..53.
constexpr bool RowsInEnumOrder() {
  // Row i must hold the enumerator whose value is i, so the table can be indexed by enumerator
  // value.
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].prop) != i) return false;
  return true;
}
template <typename Field>
constexpr bool IsPermutation(Field field) {
  // Counts, for each value from 1 to 53, the rows whose selected field equals it, and demands
  // exactly one each. With 53 rows, a duplicate or a value out of range such as 0 or 54 leaves
  // some value unseen, so the check fails.
  for (long want = 1; want <= static_cast<long>(kPropertyCount); ++want) {
    int seen = 0;
    for (const PropertyInfo& row : kTable)
      if (field(row) == want) ++seen;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(RowsInEnumOrder(), "table rows must follow the Prop enumerators");
// Any failure stops compilation. Adding a property therefore means raising kPropertyCount, adding
// an enumerator and a row in its place, and giving the row fresh numbers in both checked fields.
static_assert(IsPermutation([](const PropertyInfo& r) { return r.dispid; }),
              "dispatch identifiers must be 1..53, each once");
static_assert(IsPermutation([](const PropertyInfo& r) { return static_cast<long>(r.exchange_position); }),
              "exchange positions must be 1..53, each once");

constexpr std::array<const PropertyInfo*, kPropertyCount> BuildExchangeOrder() {
  std::array<const PropertyInfo*, kPropertyCount> order{};
  // The row at position p lands in slot p-1. Because the positions are a permutation, every slot
  // is filled exactly once and none stays null; the row at position 1 goes to slot 0 and is
  // exchanged first.
  for (const PropertyInfo& row : kTable) order[static_cast<std::size_t>(row.exchange_position - 1)] = &row;
  return order;
}

// Points into kTable, which has static storage, so the pointers stay valid for the program's
// lifetime.
constexpr std::array<const PropertyInfo*, kPropertyCount> kExchangeOrder = BuildExchangeOrder();

}  // namespace

const std::array<PropertyInfo, kPropertyCount>& PropertyTable() { return kTable; }

// The order in which ExchangeSettings reads and writes the strings.
const std::array<const PropertyInfo*, kPropertyCount>& ExchangeOrder() { return kExchangeOrder; }

// Scans all rows in turn; an identifier outside 1..53 matches no row and yields nullptr.
const PropertyInfo* FindByDispid(long dispid) {
  for (const PropertyInfo& row : kTable)
    if (row.dispid == dispid) return &row;
  return nullptr;
}

}  // namespace tess::control
