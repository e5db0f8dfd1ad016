#include "file_selection.h"

#include <cctype>

#include "language_names.h"

namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool DigitClassSelected(const std::string& category, const SelectionSettings& s) {
  if (category.size() != 1 || category[0] < '0' || category[0] > '9') return false;
  switch (category[0]) {
    case '0': return true;
    case '1': return !s.noFeature;
    case '2': return s.keyboard;
    case '3': return s.process;
    case '4': return s.boip;
    case '5': return s.patch;
    case '6':
    case '7': return s.service;
    case '8': return s.mouse;
    default: return s.mouse || s.keyboard;  // '9'
  }
}

// The language comparison of "Language" and "Bulletin" lines: the setting
// "Lan" replaces the system's name when it is set. Exact and case-sensitive.
bool LanguageMatches(const std::string& value, const std::string& systemName, const std::string& lan) {
  return lan.empty() ? value == systemName : value == lan;
}

}  // namespace

std::string ManifestLanguageName(unsigned languageId) { return MessageLanguageName(languageId); }

std::string BulletinLanguageName(unsigned languageId) {
  const unsigned primary = languageId & 0x3FF;
  if (primary == 0x0A || primary == 0x16) return "English";  // Spanish, Portuguese
  return MessageLanguageName(languageId);
}

bool IsLineSelected(const ManifestLine& line, const SelectionSettings& s, unsigned languageId,
                    bool (*proxyEnabled)(), SelectionPurpose purpose) {
  const std::string& cat = line.category;
  const std::string& v = line.value;
  // A named category replaces the digit-class result only when its own
  // condition holds; otherwise the digit class stands (false for a name).
  bool selected = DigitClassSelected(cat, s);
  if (cat == "Language") {
    selected = LanguageMatches(v, ManifestLanguageName(languageId), s.lan);
  } else if (cat == "Bulletin" && s.patch) {
    selected = LanguageMatches(v, BulletinLanguageName(languageId), s.lan);
  } else if (cat == "DefaultAllow" && s.boip) {
    selected = UpperAscii(v) == s.defaultAllow;
  } else if (cat == "PolicyIP" && s.boip) {
    selected = UpperAscii(v) == s.policyIP;
  } else if (cat == "PolicyPort" && s.boip) {
    selected = UpperAscii(v) == s.policyPort;
  } else if (cat == "MSSECURITY" && s.patch) {
    selected = proxyEnabled && proxyEnabled();
  } else if (cat == "USB") {
    selected = s.type == "USB";
  }
  if (purpose == SelectionPurpose::kUpdate && line.targetName == "Tsrenew.exe") return s.updateType == "1";
  return selected;
}
