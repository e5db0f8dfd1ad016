/*
 * Splits paths at the host's separators and decides where an unpacked entry is written. It works
 * from the package path, an optional destination and the stored name, which is checked before it
 * is joined to any folder.
 */
#include "entry_name.h"

#include "kernel/kernel_platform.h"
#include "path_rules.h"

namespace nqbundle {
namespace {

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (nqk::platform::IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

}  // namespace

std::string BaseName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool IsSafeEntryName(const std::string& name) {
  // Checked on every host: a package made anywhere may be unpacked on Windows.
  return tess::IsPlainFileName(name);
}

bool ResolveOutputPath(const std::string& package, const char* destination,
                       const std::string& stored_name, std::string* output) {
  if (destination != nullptr && destination[0] != '\0') {
    const std::string d = destination;
    // A destination without a trailing separator names the output file itself, so the stored name
    // is neither used nor checked.
    if (!nqk::platform::IsPathSeparator(d.back())) {
      *output = d;
      return true;
    }
    if (!IsSafeEntryName(stored_name)) return false;
    *output = d + stored_name;
    return true;
  }
  if (!IsSafeEntryName(stored_name)) return false;
  // For package "dir/a.ui" and stored name "x.dat" this gives "dir/x.dat"; for package "a.ui" it
  // gives "x.dat".
  const size_t at = LastSeparator(package);
  *output = at == std::string::npos ? stored_name : package.substr(0, at + 1) + stored_name;
  return true;
}

}  // namespace nqbundle
