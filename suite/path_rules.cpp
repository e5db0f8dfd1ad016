/*
 * Checks whether Windows will take outside text as the path or file it appears to name.
 * IsAbsoluteWindowsPath looks only at the prefix. IsPlainFileName rejects separators and reserved
 * characters, then asks IsWindowsDeviceName whether the name opens a device. No function touches
 * the file system.
 */
#include "path_rules.h"

namespace tess {

bool IsAbsoluteWindowsPath(const std::string& path) {
  const auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Only the first three characters are examined, so "C:\" alone already counts as absolute.
  if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_slash(path[2])) return true;
  // "\\server..." but not "\\\..." : a share needs a server name.
  return path.size() >= 3 && is_slash(path[0]) && is_slash(path[1]) && !is_slash(path[2]);
}

bool IsWindowsDeviceName(const std::string& name) {
  // Whatever follows the first dot is dropped and trailing spaces are removed, so "nul .txt" gives
  // "nul", which is then upper-cased to "NUL".
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (stem == device) return true;
  // Stems shorter than four characters, "COM" itself included, end here; "COM10" fails below
  // because its suffix has two digits.
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  const std::string number = stem.substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  // The superscript digits: one byte in the ANSI code page, two in UTF-8.
  static const char* const kSuperscripts[] = {"\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  for (const char* digit : kSuperscripts)
    if (number == digit) return true;
  return false;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || std::string("\\/:<>\"|?*").find(static_cast<char>(c)) != std::string::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsWindowsDeviceName(name);
}

}  // namespace tess
