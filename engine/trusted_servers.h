// The trusted update servers in effect, and the trusted-source check that
// every update passes first.
//
// Deployment policy (HKEY_LOCAL_MACHINE, writable only by administrators):
//   Software\Policies\ZOKRA\Tessarin Suite VT\UpdateServers
//       servers trusted for both the source URL and the engine URL;
//   Software\Policies\ZOKRA\Tessarin Suite VT\EngineServers
//       servers trusted for the engine URL only.
// Each key holds one REG_SZ value per server, conventionally named "1", "2",
// ..., whose data is the server's base URL (for example
// "http://127.0.0.1:8080" or "https://updates.example.com/tessarin"), at most
// 600 bytes. When either key holds at least one REG_SZ value, the policy's
// servers replace the built-in ones entirely (an entry that does not parse as
// a base URL trusts nothing); otherwise the built-in servers apply. The
// policy is read again at every check.
#pragma once
#include <string>
#include <vector>

#include "policy_values.h"
#include "url_trust.h"

namespace tess::engine {

constexpr const char* kTrustedServersPolicyKey = tess::kUpdateServersPolicyKey;
constexpr const char* kTrustedEngineServersPolicyKey = tess::kEngineServersPolicyKey;

// The policy's servers when the policy is set, else the built-in ones.
std::vector<TrustedServer> TrustedServersInEffect();

// 1 when the engine URL and the source URL both lie under trusted servers
// (the source URL under one that is not engine-only), else 0. An empty or
// malformed URL is never trusted.
int IsTrustedSource(const std::string& engineUrl, const std::string& sourceUrl);

// The two halves of that check, for callers that use one server only.
bool IsTrustedEngineUrl(const std::string& url);
bool IsTrustedSourceUrl(const std::string& url);

}  // namespace tess::engine
