#include "settings_record.h"

#include <windows.h>

#include <vector>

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

// Removes every value of `key` that the record does not hold: the old
// "LocalURL" and "Update" among them, and anything else left there.
void RemoveValuesNotInRecord(HKEY key) {
  // Names first, deletions after: deleting while enumerating would shift the
  // indexes and skip values.
  std::vector<std::string> stale;
  std::vector<char> name(16384);  // the longest value name and its zero
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    if (RegEnumValueA(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!IsRecordValueName(name.data())) stale.emplace_back(name.data(), size);
  }
  for (const std::string& value : stale) RegDeleteValueA(key, value.c_str());
}

}  // namespace

void WriteParameterFile(const PropertyValues& values, const std::string& install_dir) {
  // An empty directory would put the file at the root of the current drive.
  if (!IsAbsoluteWindowsPath(install_dir)) return;
  // The new file is written completely beside the old one and then takes its
  // place in one step, so a failure part-way leaves the old settings as they
  // were. The system makes the name unique and creates the file empty, so no
  // key or section of an earlier file stays.
  char written[MAX_PATH] = {};
  if (!GetTempFileNameA(install_dir.c_str(), "tss", 0, written)) return;
  bool complete = true;
  for (const PropertyInfo& row : PropertyTable()) {
    const std::string text = ProfileLineValue(StoredText(row, values[IndexOf(row.prop)]));
    if (!WritePrivateProfileStringA(kParameterSection, row.value_name, text.c_str(), written)) {
      complete = false;
      break;
    }
  }
  const std::string path = ParameterFilePath(install_dir);
  // Windows refuses to replace a read-only file; Wine replaces it. Ask first,
  // so a parameter file made read-only stays as it is on both.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (complete && !read_only &&
      MoveFileExA(written, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(ObsoleteParameterFilePath(install_dir).c_str());
    return;
  }
  DeleteFileA(written);
}

void WriteInfoRecord(const PropertySet& set, const std::string& install_dir) {
  const PropertyValues values = set.Snapshot();
  WriteParameterFile(values, install_dir);
  ScopedRegKey key;
  char no_class[] = "";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, no_class, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  bool complete = true;
  for (const PropertyInfo& row : PropertyTable())
    complete = tess::WriteRegTextToKey(key.get(), row.value_name, StoredText(row, values[IndexOf(row.prop)])) &&
               complete;
  // The old values go only once all new ones are in: a record is never left
  // without its settings part-way, and an incomplete rewrite keeps the rest.
  if (complete) RemoveValuesNotInRecord(key.get());
}

}  // namespace tess::control
