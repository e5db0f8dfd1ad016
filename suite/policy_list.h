// Lists an administrator keeps under the suite's policy key: a subkey of
// HKEY_LOCAL_MACHINE\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT whose REG_SZ
// values ("1", "2", ...) are the entries (trusted update servers, engine
// servers, the control's sites).
#pragma once
#include <string>
#include <vector>

namespace tess {

// Appends the REG_SZ values of HKLM\`key_path` to `entries`, in the
// registry's order. True when the key holds any REG_SZ value: then the list
// replaces the built-in one, even when a value was too long to read (it
// allows nothing). False when the key is missing or holds none.
bool ReadPolicyList(const char* key_path, std::vector<std::string>* entries);

// The same, with each entry as the registry holds it (wide text), for lists
// whose entries may name hosts outside ASCII: reading them through the ANSI
// code page would turn such a host into another one.
bool ReadPolicyListWide(const char* key_path, std::vector<std::wstring>* entries);

}  // namespace tess
