// Keys opened one name at a time without following registry links: a key
// that a less trusted process can replace with a link (REG_LINK) must not
// carry a more trusted process's writes somewhere else.
#pragma once
#include <windows.h>

#include <string>

#include "scoped_handle.h"

namespace tess {

enum class LinkFreeKey {
  kOpened,  // *key is root\path, reached through no link
  kLink,    // a key on the way is a link; *link names it (the part of path up to it)
  kFailed,  // a key could not be opened or created
};

// Opens root\path with `access`, creating every missing key on the way. Each
// key is opened with REG_OPTION_OPEN_LINK and checked: a key with a REG_LINK
// value "SymbolicLinkValue" ends the walk with kLink, so nothing is read or
// written through it. A key created here is checked the same way after it
// was made.
LinkFreeKey CreateKeyWithoutLinks(HKEY root, const std::string& path, REGSAM access, ScopedRegKey* key,
                                  std::string* link);

}  // namespace tess
