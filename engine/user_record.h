// The engine's writes into the per-user record (suite_registry.h). That
// record lies under AppDataLow, where a low-integrity process may replace any
// key with a registry link, while the engine may run elevated: a write never
// goes through a link.
#pragma once
#include <string>

namespace tess::engine {

// Writes the text value `name` (registry_text.h's byte count) under
// HKEY_CURRENT_USER\`subkey`, creating missing keys. When a key on the way
// is a registry link nothing is written and the debug line
// "[QTESS] <name> not written: HKEY_CURRENT_USER\<key> is a registry link"
// says so. false when nothing was written.
bool WriteUserRecordText(const char* subkey, const char* name, const std::string& value,
                         bool withTerminator = false);

}  // namespace tess::engine
