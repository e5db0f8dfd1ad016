#include "admin_only_file.h"

#include <windows.h>
#include <aclapi.h>

namespace tess::engine {

namespace {

constexpr ACCESS_MASK kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct Group {
  WELL_KNOWN_SID_TYPE type;
  const char* name;
};
constexpr Group kOthers[] = {
    {WinWorldSid, "Everyone"},
    {WinAuthenticatedUserSid, "Authenticated Users"},
    {WinBuiltinUsersSid, "Users"},
    {WinInteractiveSid, "Interactive"},
};

}  // namespace

std::string WhoElseMayWrite(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                            &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return "cannot be checked (error " + std::to_string(error) + ")";
  std::string who;
  if (!dacl) who = "has no access list";
  for (DWORD i = 0; dacl && who.empty() && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (!(allowed->Mask & kChanges)) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    for (const Group& group : kOthers) {
      if (IsWellKnownSid(sid, group.type)) {
        who = std::string("is writable by ") + group.name;
        break;
      }
    }
  }
  LocalFree(descriptor);
  return who;
}

}  // namespace tess::engine
