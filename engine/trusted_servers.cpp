/*
 * Builds the trusted server list from two administrator policy keys, or from the built-in list
 * when neither key has an entry, and answers the trusted-source checks against that list. Each
 * check reads the policy again, so no state is kept between calls.
 */
#include "trusted_servers.h"

#include <windows.h>

#include "policy_list.h"

namespace tess::engine {

namespace {

// Appends the policy list at HKLM\keyPath; true when the key holds any entry.
bool ReadPolicyServers(const char* keyPath, bool engineOnly, std::vector<TrustedServer>* servers) {
  std::vector<std::string> entries;
  const bool any = tess::ReadPolicyList(keyPath, &entries);
  for (const std::string& entry : entries) servers->push_back({entry, engineOnly});
  return any;
}

}  // namespace

std::vector<TrustedServer> TrustedServersInEffect() {
  std::vector<TrustedServer> policy;
  // Both keys are read before deciding. Shared servers come first, then the engine-only ones, and
  // each carries its engineOnly flag.
  const bool both = ReadPolicyServers(kTrustedServersPolicyKey, false, &policy);
  const bool engine = ReadPolicyServers(kTrustedEngineServersPolicyKey, true, &policy);
  if (both || engine) return policy;
  return BuiltInTrustedServers();
}

int IsTrustedSource(const std::string& engineUrl, const std::string& sourceUrl) {
  // The policy is read once here, so both halves of the check see the same list.
  const std::vector<TrustedServer> servers = TrustedServersInEffect();
  return IsTrustedEngineUrl(engineUrl, servers) && IsTrustedSourceUrl(sourceUrl, servers) ? 1 : 0;
}

bool IsTrustedEngineUrl(const std::string& url) { return IsTrustedEngineUrl(url, TrustedServersInEffect()); }

bool IsTrustedSourceUrl(const std::string& url) { return IsTrustedSourceUrl(url, TrustedServersInEffect()); }

}  // namespace tess::engine
