/*
 * Reads and writes REG_SZ text through keys opened for each call. RegText wraps ReadRegText, and
 * WriteRegText creates the key and then calls WriteRegTextToKey.
 */
#include "registry_text.h"

#include "scoped_handle.h"

namespace tess {

bool ReadRegText(HKEY root, const char* subkey, const char* name, std::string* out, DWORD max_bytes) {
  out->clear();
  ScopedRegKey key;
  if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) return false;
  // Offering only max_bytes of a buffer of max_bytes+1 leaves the last zero untouched. For
  // example, an unterminated 600-byte value still ends at buffer[600], and a longer value fails
  // with ERROR_MORE_DATA.
  std::string buffer(max_bytes + 1, '\0');
  DWORD size = max_bytes;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size) !=
      ERROR_SUCCESS)
    return false;
  // The buffer has one zero more than was offered, so an unterminated value ends there.
  out->assign(buffer.c_str());
  return true;
}

std::string RegText(HKEY root, const char* subkey, const char* name, DWORD max_bytes) {
  std::string value;
  // The result is ignored: a failed read leaves value cleared, so failure and an empty value both
  // give "".
  ReadRegText(root, subkey, name, &value, max_bytes);
  return value;
}

bool WriteRegTextToKey(HKEY key, const char* name, const std::string& value, bool with_terminator) {
  // For "abc" the byte count is 3, or 4 with the terminator.
  const DWORD bytes = static_cast<DWORD>(value.size() + (with_terminator ? 1 : 0));
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool WriteRegText(HKEY root, const char* subkey, const char* name, const std::string& value,
                  bool with_terminator) {
  ScopedRegKey key;
  if (RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      key.receive(), nullptr) != ERROR_SUCCESS)
    return false;
  return WriteRegTextToKey(key.get(), name, value, with_terminator);
}

}  // namespace tess
