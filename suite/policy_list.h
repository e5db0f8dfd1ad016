// Reading the values an administrator keeps under the suite's policy key,
// HKEY_LOCAL_MACHINE\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT: text values,
// and lists (a subkey whose REG_SZ values "1", "2", ... are the entries:
// trusted update servers, engine servers, the control's sites). Every value
// is read whole, however long: a policy is never cut short or read as empty
// because it is long.
#pragma once
#include <string>
#include <vector>

namespace tess {

// A text policy as the registry holds it.
struct PolicyText {
  enum class State {
    kAbsent,      // no such value (or no policy key)
    kText,        // a REG_SZ value: `text` (up to its first zero)
    kNotText,     // a value of another type
    kUnreadable,  // the key or value cannot be read: `error`
  };
  State state = State::kAbsent;
  std::string text;
  long error = 0;
};

// The REG_SZ value `name` under the policy key.
PolicyText ReadPolicyText(const char* name);

// Appends the REG_SZ values of HKLM\`key_path` to `entries`, in the
// registry's order, each read whole. True when the key holds any REG_SZ
// value: then the list replaces the built-in one. False when the key is
// missing or holds none.
bool ReadPolicyList(const char* key_path, std::vector<std::string>* entries);

// The same, with each entry as the registry holds it (wide text), for lists
// whose entries may name hosts outside ASCII: reading them through the ANSI
// code page would turn such a host into another one.
bool ReadPolicyListWide(const char* key_path, std::vector<std::wstring>* entries);

}  // namespace tess
