#include "registry_link.h"

namespace tess {

namespace {

// A key opened with REG_OPTION_OPEN_LINK is the link itself: its one value
// names the target.
bool IsLink(HKEY key) {
  DWORD type = 0;
  DWORD size = 0;
  const LONG read = RegQueryValueExA(key, "SymbolicLinkValue", nullptr, &type, nullptr, &size);
  return (read == ERROR_SUCCESS || read == ERROR_MORE_DATA) && type == REG_LINK;
}

LONG OpenWithoutFollowing(HKEY parent, const std::string& name, REGSAM access, ScopedRegKey* key) {
  return RegOpenKeyExA(parent, name.c_str(), REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, key->receive());
}

}  // namespace

LinkFreeKey CreateKeyWithoutLinks(HKEY root, const std::string& path, REGSAM access, ScopedRegKey* key,
                                  std::string* link) {
  ScopedRegKey parent;
  HKEY current = root;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    const bool last = end == path.size();
    const REGSAM wanted = last ? access : KEY_CREATE_SUB_KEY;
    ScopedRegKey next;
    LONG opened = OpenWithoutFollowing(current, name, wanted, &next);
    if (opened == ERROR_FILE_NOT_FOUND) {
      // Made here, then opened again without following: a link put in its
      // place meanwhile is seen like any other.
      ScopedRegKey made;
      if (RegCreateKeyExA(current, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE, nullptr,
                          made.receive(), nullptr) != ERROR_SUCCESS)
        return LinkFreeKey::kFailed;
      opened = OpenWithoutFollowing(current, name, wanted, &next);
    }
    if (opened != ERROR_SUCCESS) return LinkFreeKey::kFailed;
    if (IsLink(next.get())) {
      if (link) *link = path.substr(0, end);
      return LinkFreeKey::kLink;
    }
    if (last) {
      *key = std::move(next);
      return LinkFreeKey::kOpened;
    }
    parent = std::move(next);
    current = parent.get();
    start = end + 1;
  }
}

}  // namespace tess
