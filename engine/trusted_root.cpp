#include "trusted_root.h"

#include <windows.h>

#include "policy_values.h"
#include "admin_only_file.h"
#include "file_system.h"
#include "registry_text.h"

namespace tess::engine {

namespace {

constexpr DWORD kMaxRootBytes = 512 * 1024;

#ifdef TESS_BUILT_IN_ROOT_FILE
constexpr unsigned char kBuiltInRoot[] = {
#include TESS_BUILT_IN_ROOT_FILE
};
#endif

TrustedRoot Unreadable(const std::string& path, const std::string& why) {
  TrustedRoot root;
  root.status = TrustedRoot::Status::kUnreadable;
  root.source = path;
  root.reason = path + " " + why;
  return root;
}

}  // namespace

TrustedRoot ReadTrustedRoot() {
  const std::string path = tess::RegText(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy, MAX_PATH);
  if (!path.empty()) {
    TrustedRoot root;
    if (FileBytes(path) > static_cast<long long>(kMaxRootBytes)) return Unreadable(path, "is longer than 524288 bytes");
    if (!ReadWholeFile(path, kMaxRootBytes, &root.bytes))
      return Unreadable(path, "cannot be read (error " + std::to_string(GetLastError()) + ")");
    // Whoever can change the file decides what the engine installs.
    const std::string others = WhoElseMayWrite(path);
    if (!others.empty()) return Unreadable(path, others);
    root.status = TrustedRoot::Status::kFound;
    root.source = path;
    return root;
  }
#ifdef TESS_BUILT_IN_ROOT_FILE
  TrustedRoot root;
  root.status = TrustedRoot::Status::kFound;
  root.bytes.assign(reinterpret_cast<const char*>(kBuiltInRoot), sizeof kBuiltInRoot);
  root.source = "built-in";
  return root;
#else
  return {};
#endif
}

}  // namespace tess::engine
