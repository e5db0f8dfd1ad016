/*
 * Finds the root the engine trusts: a file named by a policy value, or else one compiled in.
 * FromPolicy turns the policy's state into a TrustedRoot and checks the path's length, the file's
 * size, that it reads whole and who else may write it. ReadTrustedRoot falls back to the built-in
 * root only when FromPolicy returns a default TrustedRoot, which it does only for an absent
 * policy.
 */
#include "trusted_root.h"

#include <windows.h>

#include "admin_only_file.h"
#include "file_system.h"
#include "policy_list.h"
#include "policy_values.h"

namespace tess::engine {

namespace {

constexpr DWORD kMaxRootBytes = 512 * 1024;

#ifdef TESS_BUILT_IN_ROOT_FILE
constexpr unsigned char kBuiltInRoot[] = {
#include TESS_BUILT_IN_ROOT_FILE
};
#endif

TrustedRoot Unusable(const std::string& source, const std::string& why) {
  TrustedRoot root;
  root.status = TrustedRoot::Status::kUnusable;
  root.source = source;
  root.reason = why;
  return root;
}

TrustedRoot FromPolicy(const tess::PolicyText& policy) {
  const std::string value = std::string(tess::kTrustRootPolicy) + " policy";
  switch (policy.state) {
    case tess::PolicyText::State::kAbsent:
      // An absent policy is not an error; the default result lets ReadTrustedRoot fall back.
      return {};
    case tess::PolicyText::State::kNotText:
      return Unusable(value, value + " is not a REG_SZ value");
    case tess::PolicyText::State::kUnreadable:
      return Unusable(value, value + " cannot be read (error " + std::to_string(policy.error) + ")");
    case tess::PolicyText::State::kText:
      break;
  }
  const std::string& path = policy.text;
  if (path.empty()) return Unusable(value, value + " is empty");
  if (path.size() > kLongestTrustRootPath)
    return Unusable(value, value + " is longer than " + std::to_string(kLongestTrustRootPath) + " characters (" +
                               std::to_string(path.size()) + ")");
  TrustedRoot root;
  // The size is checked before reading; kMaxRootBytes is 512 * 1024 = 524288, the number in the
  // message.
  if (FileBytes(path) > static_cast<long long>(kMaxRootBytes))
    return Unusable(path, path + " is longer than 524288 bytes");
  if (!ReadWholeFile(path, kMaxRootBytes, &root.bytes))
    return Unusable(path, path + " cannot be read (error " + std::to_string(GetLastError()) + ")");
  // Whoever can change the file decides what the engine installs.
  const std::string others = WhoElseMayWrite(path);
  if (!others.empty()) return Unusable(path, path + " " + others);
  root.status = TrustedRoot::Status::kFound;
  root.source = path;
  return root;
}

}  // namespace

TrustedRoot ReadTrustedRoot() {
  TrustedRoot root = FromPolicy(tess::ReadPolicyText(tess::kTrustRootPolicy));
  // A policy that is set but unusable is returned as it is, so a bad policy never falls back to
  // the built-in root.
  if (root.status != TrustedRoot::Status::kNone) return root;
#ifdef TESS_BUILT_IN_ROOT_FILE
  root.status = TrustedRoot::Status::kFound;
  root.bytes.assign(reinterpret_cast<const char*>(kBuiltInRoot), sizeof kBuiltInRoot);
  root.source = "built-in";
#endif
  // Without TESS_BUILT_IN_ROOT_FILE defined, an absent policy leaves the default result with no
  // bytes.
  return root;
}

}  // namespace tess::engine
