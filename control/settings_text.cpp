/*
 * Builds the parameter file paths from the install directory, cuts a value down to one profile
 * line, and matches registry value names against the table.
 */
#include "settings_text.h"

#include "property_table.h"

namespace tess::control {

std::string ParameterFilePath(const std::string& install_dir) { return install_dir + "\\tssetup.dll"; }

std::string ObsoleteParameterFilePath(const std::string& install_dir) {
  return install_dir + "\\tssetup.ini";
}

// With no break, npos keeps the whole text; "a\r\nb" becomes "a".
std::string ProfileLineValue(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool IsRecordValueName(const std::string& name) {
  for (const PropertyInfo& row : PropertyTable()) {
    const std::string value_name = row.value_name;
    if (value_name.size() != name.size()) continue;
    bool same = true;
    // Only A..Z are folded; other bytes must match exactly.
    for (std::size_t i = 0; i < name.size() && same; ++i) same = LowerAscii(name[i]) == LowerAscii(value_name[i]);
    if (same) return true;
  }
  return false;
}

}  // namespace tess::control
