#include "policy_list.h"

#include <windows.h>

#include "registry_text.h"
#include "scoped_handle.h"

namespace tess {

bool ReadPolicyList(const char* key_path, std::vector<std::string>* entries) {
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
    return false;
  bool any = false;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD name_chars = sizeof(name);
    char data[kMaxRegTextBytes + 1] = {};
    DWORD data_bytes = kMaxRegTextBytes;
    DWORD type = 0;
    const LONG status = RegEnumValueA(key.get(), index, name, &name_chars, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &data_bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // Too long to be an entry, but a policy entry all the same.
      if (type == REG_SZ) any = true;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    any = true;
    entries->emplace_back(data);  // the buffer holds a zero beyond what was offered
  }
  return any;
}

bool ReadPolicyListWide(const char* key_path, std::vector<std::wstring>* entries) {
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
    return false;
  bool any = false;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    DWORD name_chars = sizeof(name) / sizeof(name[0]);
    // The same bound as the narrow list, in characters.
    wchar_t data[kMaxRegTextBytes + 1] = {};
    DWORD data_bytes = kMaxRegTextBytes * sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegEnumValueW(key.get(), index, name, &name_chars, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &data_bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      if (type == REG_SZ) any = true;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    any = true;
    entries->emplace_back(data);  // the buffer holds a zero beyond what was offered
  }
  return any;
}

}  // namespace tess
