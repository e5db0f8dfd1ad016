// Text values in the registry, the way every part of the system stores them:
// REG_SZ whose byte count is the text length without the terminating zero
// (unless a caller asks for the zero), read back into a cleared buffer of at
// most kMaxRegTextBytes bytes.
#pragma once
#include <windows.h>

#include <string>

namespace tess {

constexpr DWORD kMaxRegTextBytes = 600;

// Reads value `name` of `root\subkey` into a cleared buffer of `max_bytes`
// bytes. Returns true and sets *out when the key opens and the value is read;
// a value longer than `max_bytes` is not read (false, *out empty). *out is
// always cleared first.
bool ReadRegText(HKEY root, const char* subkey, const char* name, std::string* out,
                 DWORD max_bytes = kMaxRegTextBytes);

// Same, returning the text or "" on any failure.
std::string RegText(HKEY root, const char* subkey, const char* name, DWORD max_bytes = kMaxRegTextBytes);

// Creates `root\subkey` if needed and writes `value` as REG_SZ with a byte count
// of value.size() (plus one when with_terminator). Returns true on success.
bool WriteRegText(HKEY root, const char* subkey, const char* name, const std::string& value,
                  bool with_terminator = false);

// Writes into an already open key; same byte-count rule.
bool WriteRegTextToKey(HKEY key, const char* name, const std::string& value,
                  bool with_terminator = false);

}  // namespace tess
