// The control's 53 string properties as data: for each, the name of the value
// it feeds in the Info record (the same word is the key in the parameter file),
// the property name of the dispatch interface, the name it is persisted under,
// its dispatch identifier and its position in the persisted exchange order.
//
// Rows are in the order in which the Info record and the parameter file are
// written; `Prop` names the rows. Every writer and the property exchange go
// through this one table, so their orders cannot drift apart.
//
// No Windows API here: the table also builds and runs natively.
#pragma once
#include <array>
#include <cstddef>

namespace tess::control {

constexpr std::size_t kPropertyCount = 53;

// One enumerator per row of the table, in the Info record's order.
enum class Prop : int {
  sShow, sProcess, sKeyboard, sBOIP, sPatch, sService, sURL, sWEB, sBRAND, sShowProgress,
  sAutoClose, sAutoCloseStr, sTessarinLink, sExternalLink, sExternalURL, sDefaultAllow,
  sUrlEngine, sQuickLinkCreate, sQuickLinkName, sQuickIconPath, sQuickIconName, sQuickLinkURL,
  sMouse, sPatchURL, sMenuUni, sBOIPMsg, sTessarinURL, sProcessLink, sProcessLinkURL, sCompany,
  sLan, sScanSpy, sSpyTime, sUpdateType, sScanAD, sTray, sNotice, sByPass, sScanPass, sDownType,
  sEngineType, sPolicyIP, sPolicyPort, sSecureLevel, sOSCheckType, sSecureLevelUser, sCustom,
  sKbType, sDownMsg, sNoticeType, sSuspectENG, sLiveScanType, sAppClassInfo,
};

struct PropertyInfo {
  Prop prop;
  const char* value_name;      // Info record value and parameter-file key
  const char* property_name;   // name on the dispatch interface
  const char* persisted_name;  // name in a property bag (differs for sBRAND only)
  long dispid;                 // 1..53
  int exchange_position;       // 1..53: place in the persisted order
  bool stored_upper_case;      // the stores always receive the text upper-cased
                               // (in the ANSI code page)
};

// The 53 rows in the Info record's order; row i describes Prop(i).
const std::array<PropertyInfo, kPropertyCount>& PropertyTable();

inline std::size_t IndexOf(Prop p) { return static_cast<std::size_t>(p); }
inline const PropertyInfo& InfoOf(Prop p) { return PropertyTable()[IndexOf(p)]; }

// The rows in the persisted exchange order (position 1 first).
const std::array<const PropertyInfo*, kPropertyCount>& ExchangeOrder();

// The row with this dispatch identifier, or null.
const PropertyInfo* FindByDispid(long dispid);

}  // namespace tess::control
