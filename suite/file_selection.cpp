/*
 * Decides whether a manifest line is needed. IsLineSelected starts from the digit-class rule over
 * the session flags. A named category replaces that result when its own flag allows. During an
 * update, the updater rule then overrides both. Language lines compare against the name from
 * language_names.h, or against the "Lan" setting when it is set.
 */
#include "file_selection.h"

#include <cctype>

#include "language_names.h"

namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool DigitClassSelected(const std::string& category, const SessionSettings& s) {
  // Only a single digit counts, so "10" or a name such as "USB" gives false here.
  if (category.size() != 1 || category[0] < '0' || category[0] > '9') return false;
  switch (category[0]) {
    case '0': return true;
    case '1': return !s.m_bNoFeature;
    case '2': return s.m_bKeyboard;
    case '3': return s.m_bProcess;
    case '4': return s.m_bBOIP;
    case '5': return s.m_bPatch;
    case '6':
    case '7': return s.m_bService;
    case '8': return s.m_bMouse;
    default: return s.m_bMouse || s.m_bKeyboard;  // '9'
  }
}

// The language comparison of "Language" and "Bulletin" lines: the setting
// "Lan" replaces the system's name when it is set. Exact and case-sensitive.
bool LanguageMatches(const std::string& value, const std::string& systemName, const std::string& lan) {
  return lan.empty() ? value == systemName : value == lan;
}

}  // namespace

bool IsUpdaterName(const std::string& fileName) { return UpperAscii(fileName) == "TSRENEW.EXE"; }

std::string ManifestLanguageName(unsigned languageId) { return MessageLanguageName(languageId); }

std::string BulletinLanguageName(unsigned languageId) {
  // Example: 0x0C0A masks to 0x0A, so the bulletin name is "English" where the message name would
  // be "Spanish".
  const unsigned primary = languageId & 0x3FF;
  if (primary == 0x0A || primary == 0x16) return "English";  // Spanish, Portuguese
  return MessageLanguageName(languageId);
}

bool IsLineSelected(const ManifestLine& line, const SessionSettings& s, unsigned languageId,
                    bool (*proxyEnabled)(), SelectionPurpose purpose, bool destinationIsUpdater) {
  const std::string& cat = line.category;
  const std::string& v = line.value;
  // A named category replaces the digit-class result only when its own
  // condition holds; otherwise the digit class stands (false for a name).
  bool selected = DigitClassSelected(cat, s);
  if (cat == "Language") {
    selected = LanguageMatches(v, ManifestLanguageName(languageId), s.m_sLan);
  } else if (cat == "Bulletin" && s.m_bPatch) {
    selected = LanguageMatches(v, BulletinLanguageName(languageId), s.m_sLan);
  } else if (cat == "DefaultAllow" && s.m_bBOIP) {
    // Only the line's value is upper-cased; the setting is compared as stored.
    selected = UpperAscii(v) == s.m_sDefaultAllow;
  } else if (cat == "PolicyIP" && s.m_bBOIP) {
    selected = UpperAscii(v) == s.m_sPolicyIP;
  } else if (cat == "PolicyPort" && s.m_bBOIP) {
    selected = UpperAscii(v) == s.m_sPolicyPort;
  } else if (cat == "MSSECURITY" && s.m_bPatch) {
    // A null callback counts as no proxy, so the line is not selected.
    selected = proxyEnabled && proxyEnabled();
  } else if (cat == "USB") {
    selected = s.m_sType == "USB";
  }
  // Overrides every rule above: during an update the updater's line follows the update type alone,
  // even in category "0".
  if (purpose == SelectionPurpose::kUpdate && (destinationIsUpdater || IsUpdaterName(line.targetName)))
    return s.m_sUpdateType == "1";
  return selected;
}
