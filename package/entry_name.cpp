#include "entry_name.h"

#include <cctype>

#include "kernel/kernel_platform.h"

namespace nqbundle {
namespace {

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (nqk::platform::IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

// Windows opens a device, not a file, for these names in any folder, in any
// case and whatever extension follows them ("nul.txt" is NUL), and drops
// trailing dots and spaces before the extension ("nul .txt" too). The
// superscript digits are the ANSI code page's 0xB9, 0xB2 and 0xB3.
bool IsDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (stem == device) return true;
  }
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0)) {
    const unsigned char digit = static_cast<unsigned char>(stem[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

}  // namespace

std::string BaseName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool IsSafeEntryName(const std::string& name) {
  // Checked on every host: a package made anywhere may be unpacked on Windows.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
  // Windows drops a trailing dot or space (so "." and ".." too), and the name
  // would land on another file than the one named.
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

bool ResolveOutputPath(const std::string& package, const char* destination,
                       const std::string& stored_name, std::string* output) {
  if (destination != nullptr && destination[0] != '\0') {
    const std::string d = destination;
    if (!nqk::platform::IsPathSeparator(d.back())) {
      *output = d;
      return true;
    }
    if (!IsSafeEntryName(stored_name)) return false;
    *output = d + stored_name;
    return true;
  }
  if (!IsSafeEntryName(stored_name)) return false;
  const size_t at = LastSeparator(package);
  *output = at == std::string::npos ? stored_name : package.substr(0, at + 1) + stored_name;
  return true;
}

}  // namespace nqbundle
