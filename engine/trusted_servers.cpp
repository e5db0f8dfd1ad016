#include "trusted_servers.h"

#include <windows.h>

#include "registry_text.h"
#include "scoped_handle.h"

namespace {

// Appends the REG_SZ values of HKLM\keyPath; true when the key holds any.
bool ReadPolicyServers(const char* keyPath, bool engineOnly, std::vector<TrustedServer>* servers) {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
    return false;
  bool any = false;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD nameChars = sizeof(name);
    char data[tess::kMaxRegTextBytes + 1] = {};
    DWORD dataBytes = tess::kMaxRegTextBytes;
    DWORD type = 0;
    const LONG status = RegEnumValueA(key.get(), index, name, &nameChars, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // Too long to be a base URL, but it is a policy entry all the same.
      if (type == REG_SZ) any = true;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    any = true;
    // The data buffer has a zero more than was offered, so the text ends there.
    servers->push_back({std::string(data), engineOnly});
  }
  return any;
}

}  // namespace

std::vector<TrustedServer> TrustedServersInEffect() {
  std::vector<TrustedServer> policy;
  const bool both = ReadPolicyServers(kTrustedServersPolicyKey, false, &policy);
  const bool engine = ReadPolicyServers(kTrustedEngineServersPolicyKey, true, &policy);
  if (both || engine) return policy;
  return BuiltInTrustedServers();
}

int IsTrustedSource(const std::string& engineUrl, const std::string& sourceUrl) {
  const std::vector<TrustedServer> servers = TrustedServersInEffect();
  return IsTrustedEngineUrl(engineUrl, servers) && IsTrustedSourceUrl(sourceUrl, servers) ? 1 : 0;
}

bool IsTrustedEngineUrl(const std::string& url) { return IsTrustedEngineUrl(url, TrustedServersInEffect()); }

bool IsTrustedSourceUrl(const std::string& url) { return IsTrustedSourceUrl(url, TrustedServersInEffect()); }
