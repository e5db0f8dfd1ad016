#include "path_rules.h"

namespace tess {

bool IsAbsoluteWindowsPath(const std::string& path) {
  const auto is_slash = [](char c) { return c == '\\' || c == '/'; };
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_slash(path[2])) return true;
  // "\\server..." but not "\\\..." : a share needs a server name.
  return path.size() >= 3 && is_slash(path[0]) && is_slash(path[1]) && !is_slash(path[2]);
}

}  // namespace tess
