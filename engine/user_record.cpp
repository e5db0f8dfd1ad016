/*
 * Opens or creates the per-user key while refusing any registry link on the way, then either
 * writes the text through the opened key or reports the link on the debug channel.
 */
#include "user_record.h"

#include <windows.h>

#include "debug_output.h"
#include "registry_link.h"
#include "registry_text.h"
#include "scoped_handle.h"

namespace tess::engine {

bool WriteUserRecordText(const char* subkey, const char* name, const std::string& value, bool withTerminator) {
  tess::ScopedRegKey key;
  std::string link;
  switch (tess::CreateKeyWithoutLinks(HKEY_CURRENT_USER, subkey, KEY_SET_VALUE, &key, &link)) {
    case tess::LinkFreeKey::kOpened:
      return tess::WriteRegTextToKey(key.get(), name, value, withTerminator);
    case tess::LinkFreeKey::kLink:
      tess::DebugLine(std::string("[QTESS] ") + name + " not written: HKEY_CURRENT_USER\\" + link +
                      " is a registry link");
      return false;
    case tess::LinkFreeKey::kFailed:
      break;
  }
  // kFailed, and any value the switch does not list, writes nothing and reports nothing.
  return false;
}

}  // namespace tess::engine
