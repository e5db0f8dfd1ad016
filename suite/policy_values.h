// The one list of the values an administrator sets under the suite's policy
// key, HKEY_LOCAL_MACHINE\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT, and how
// each is stored. Every reader of a policy takes its name from here, and the
// policy templates and the installer's properties are checked against this
// list. No Windows API: builds and runs natively.
#pragma once
#include <cstddef>

namespace tess {

constexpr char kPolicyKeyPath[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT";

// List policies: a subkey of the policy key holding REG_SZ values "1", "2", ...
constexpr char kUpdateServersPolicy[] = "UpdateServers";    // trusted update servers (base URLs)
constexpr char kEngineServersPolicy[] = "EngineServers";    // trusted for the engine URL only
constexpr char kControlOriginsPolicy[] = "ControlOrigins";  // sites the web control acts for
constexpr char kUpdateMirrorsPolicy[] = "UpdateMirrors";    // mirrors of the update server, in order
// Text policies: a REG_SZ value under the policy key.
constexpr char kLaunchKeyPolicy[] = "LaunchKey";  // six letters or digits
constexpr char kTrustRootPolicy[] = "TrustRoot";  // path of the trusted root.json
// Number policies: a REG_DWORD value under the policy key.
constexpr char kTransferStallSecondsPolicy[] = "TransferStallSeconds";        // nothing arrived for this long: abort
constexpr char kTransferDeadlineSecondsPolicy[] = "TransferDeadlineSeconds";  // base of every download's deadline
constexpr char kTransferRetriesPolicy[] = "TransferRetries";                  // 0 to 2

enum class PolicyKind {
  kList,    // a subkey of that name; REG_SZ values "1", "2", ... in order
  kText,    // a REG_SZ value
  kNumber,  // a REG_DWORD value
};

struct PolicyValue {
  const char* name;
  PolicyKind kind;
};

constexpr PolicyValue kPolicyValues[] = {
    {kUpdateServersPolicy, PolicyKind::kList},
    {kEngineServersPolicy, PolicyKind::kList},
    {kControlOriginsPolicy, PolicyKind::kList},
    {kUpdateMirrorsPolicy, PolicyKind::kList},
    {kLaunchKeyPolicy, PolicyKind::kText},
    {kTrustRootPolicy, PolicyKind::kText},
    {kTransferStallSecondsPolicy, PolicyKind::kNumber},
    {kTransferDeadlineSecondsPolicy, PolicyKind::kNumber},
    {kTransferRetriesPolicy, PolicyKind::kNumber},
};

// The full key path of a list policy (the policy key, a backslash and the
// list's name), made at compile time; it converts to const char*.
template <size_t KeyBytes, size_t NameBytes>
struct PolicyListKeyPath {
  char text[KeyBytes + NameBytes];  // one terminating zero becomes the backslash
  constexpr operator const char*() const { return text; }
};

template <size_t NameBytes>
constexpr PolicyListKeyPath<sizeof(kPolicyKeyPath), NameBytes> PolicyListKey(const char (&name)[NameBytes]) {
  PolicyListKeyPath<sizeof(kPolicyKeyPath), NameBytes> path{};
  size_t at = 0;
  for (size_t i = 0; i + 1 < sizeof(kPolicyKeyPath); ++i) path.text[at++] = kPolicyKeyPath[i];
  path.text[at++] = '\\';
  for (size_t i = 0; i + 1 < NameBytes; ++i) path.text[at++] = name[i];
  path.text[at] = '\0';
  return path;
}

constexpr auto kUpdateServersPolicyKey = PolicyListKey(kUpdateServersPolicy);
constexpr auto kEngineServersPolicyKey = PolicyListKey(kEngineServersPolicy);
constexpr auto kControlOriginsPolicyKey = PolicyListKey(kControlOriginsPolicy);
constexpr auto kUpdateMirrorsPolicyKey = PolicyListKey(kUpdateMirrorsPolicy);

}  // namespace tess
