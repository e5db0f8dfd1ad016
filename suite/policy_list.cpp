#include "policy_list.h"

#include <windows.h>

#include "policy_values.h"
#include "scoped_handle.h"

namespace tess {

namespace {

// The longest value name the registry allows, in characters, with its zero.
constexpr DWORD kValueNameChars = 16384;

// The narrow and wide registry calls under one name, so that one reader
// serves both kinds of text.
LONG QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* bytes) {
  return RegQueryValueExA(key, name, nullptr, type, data, bytes);
}
LONG QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) {
  return RegQueryValueExW(key, name, nullptr, type, data, bytes);
}
LONG EnumValueName(HKEY key, DWORD index, char* name, DWORD* chars, DWORD* type) {
  return RegEnumValueA(key, index, name, chars, nullptr, type, nullptr, nullptr);
}
LONG EnumValueName(HKEY key, DWORD index, wchar_t* name, DWORD* chars, DWORD* type) {
  return RegEnumValueW(key, index, name, chars, nullptr, type, nullptr, nullptr);
}

// Reads value `name` of `key` whole: the size is asked first, and asked again
// should the value grow between the two calls. On success *type and *text
// (up to the first zero: the buffer always ends in two more) are set.
template <typename Char>
LONG ReadWholeValue(HKEY key, const Char* name, DWORD* type, std::basic_string<Char>* text) {
  DWORD bytes = 0;
  LONG status = QueryValue(key, name, type, nullptr, &bytes);
  for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
    if (attempt == 4) return ERROR_MORE_DATA;
    std::basic_string<Char> buffer(bytes / sizeof(Char) + 2, Char());
    DWORD offered = bytes;
    status = QueryValue(key, name, type, reinterpret_cast<BYTE*>(&buffer[0]), &offered);
    if (status == ERROR_SUCCESS) {
      text->assign(buffer.c_str());
      return ERROR_SUCCESS;
    }
    bytes = offered;
  }
  return status;
}

template <typename Char>
bool ReadList(const char* key_path, std::vector<std::basic_string<Char>>* entries) {
  ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
    return false;
  bool any = false;
  std::basic_string<Char> name(kValueNameChars, Char());
  for (DWORD index = 0;; ++index) {
    DWORD name_chars = kValueNameChars;
    DWORD type = 0;
    const LONG status = EnumValueName(key.get(), index, &name[0], &name_chars, &type);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    // A policy entry even when it cannot be read: the list then allows less,
    // never the built-in list instead.
    any = true;
    std::basic_string<Char> entry;
    if (ReadWholeValue(key.get(), name.c_str(), &type, &entry) == ERROR_SUCCESS && type == REG_SZ)
      entries->push_back(entry);
  }
  return any;
}

}  // namespace

PolicyText ReadPolicyText(const char* name) {
  PolicyText value;
  ScopedRegKey key;
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPolicyKeyPath, 0, KEY_QUERY_VALUE, key.receive());
  if (status == ERROR_SUCCESS) {
    DWORD type = 0;
    status = ReadWholeValue(key.get(), name, &type, &value.text);
    if (status == ERROR_SUCCESS && type != REG_SZ) {
      value.text.clear();
      value.state = PolicyText::State::kNotText;
      return value;
    }
  }
  if (status == ERROR_SUCCESS) {
    value.state = PolicyText::State::kText;
  } else if (status == ERROR_FILE_NOT_FOUND) {
    value.state = PolicyText::State::kAbsent;
  } else {
    value.text.clear();
    value.state = PolicyText::State::kUnreadable;
    value.error = status;
  }
  return value;
}

bool ReadPolicyList(const char* key_path, std::vector<std::string>* entries) { return ReadList(key_path, entries); }

bool ReadPolicyListWide(const char* key_path, std::vector<std::wstring>* entries) {
  return ReadList(key_path, entries);
}

}  // namespace tess
