// The one list of the values an administrator sets under the suite's policy
// key, HKEY_LOCAL_MACHINE\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT, and how
// each is stored. The policy templates and the installer's properties are
// checked against this list. No Windows API: builds and runs natively.
#pragma once

namespace tess {

constexpr char kPolicyKeyPath[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT";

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
    {"UpdateServers", PolicyKind::kList},             // trusted update servers (base URLs)
    {"EngineServers", PolicyKind::kList},             // trusted for the engine URL only
    {"ControlOrigins", PolicyKind::kList},            // sites the web control acts for
    {"UpdateMirrors", PolicyKind::kList},             // mirrors of the update server, in order
    {"LaunchKey", PolicyKind::kText},                 // six letters or digits
    {"TrustRoot", PolicyKind::kText},                 // path of the trusted root.json
    {"TransferStallSeconds", PolicyKind::kNumber},    // nothing arrived for this long: abort
    {"TransferDeadlineSeconds", PolicyKind::kNumber},  // base of every download's deadline
    {"TransferRetries", PolicyKind::kNumber},         // 0 to 2
};

}  // namespace tess
