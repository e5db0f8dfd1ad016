#include "settings_record.h"

#include <windows.h>

#include "path_rules.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "settings_text.h"
#include "suite_registry.h"

namespace tess::control {

namespace {

// The text as both stores keep it. Upper-casing goes through the ANSI code
// page, so a double-byte character is never split or altered byte by byte.
std::string StoredText(const PropertyInfo& row, std::string text) {
  if (row.stored_upper_case && !text.empty()) CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

void WriteParameterFile(const PropertyValues& values, const std::string& install_dir) {
  // An empty directory would put the file at the root of the current drive.
  if (!IsAbsoluteWindowsPath(install_dir)) return;
  const std::string path = ParameterFilePath(install_dir);
  DeleteFileA(ObsoleteParameterFilePath(install_dir).c_str());
  DeleteFileA(path.c_str());
  {
    // Start from an empty file, so no key or section of an earlier file stays.
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  for (const PropertyInfo& row : PropertyTable()) {
    const std::string text = ProfileLineValue(StoredText(row, values[IndexOf(row.prop)]));
    WritePrivateProfileStringA(kParameterSection, row.value_name, text.c_str(), path.c_str());
  }
}

void WriteInfoRecord(const PropertySet& set, const std::string& install_dir) {
  const PropertyValues values = set.Snapshot();
  // Deleting first drops every value no longer written (the old "LocalURL" and
  // "Update" among them); a missing key is not an error.
  RegDeleteKeyA(HKEY_CURRENT_USER, tess::kInfoKey);
  WriteParameterFile(values, install_dir);
  ScopedRegKey key;
  char no_class[] = "";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, no_class, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  for (const PropertyInfo& row : PropertyTable())
    tess::WriteRegTextToKey(key.get(), row.value_name, StoredText(row, values[IndexOf(row.prop)]));
}

}  // namespace tess::control
