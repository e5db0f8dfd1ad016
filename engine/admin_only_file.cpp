/*
 * Checks whether only an allow-listed set of accounts can change a file or folder and every folder
 * on its path up to the volume root, and returns "" or a phrase saying why not. WhoElseMayWrite
 * resolves the full path, judges the object, then walks up one folder at a time. For each one,
 * Judge reads the owner and access list and passes them to WhoElseMayChange, which checks the
 * owner and each applying grant against the allow-list built once on first use. The object and the
 * folder holding it are judged with the full change mask; folders further up use only the rights
 * that can replace an entry.
 */
#include "admin_only_file.h"

#include <windows.h>
// After windows.h: they take its types.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "scoped_handle.h"

namespace tess::engine {

namespace {

// What lets a holder change the object itself, or the folder that holds it.
constexpr ACCESS_MASK kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                 GENERIC_ALL | MAXIMUM_ALLOWED;
// What lets a holder replace an entry of a folder further up, or take the
// folder over.
constexpr ACCESS_MASK kReplacesEntries = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL |
                                         MAXIMUM_ALLOWED;

constexpr char kTrustedInstallerSid[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Owns a SID's bytes. get() returns null when empty, so a SID that could not be built or parsed
// never matches in Holds.
struct SidBuffer {
  std::vector<BYTE> bytes;
  PSID get() { return bytes.empty() ? nullptr : bytes.data(); }
};

SidBuffer WellKnown(WELL_KNOWN_SID_TYPE type) {
  SidBuffer sid;
  DWORD size = SECURITY_MAX_SID_SIZE;
  sid.bytes.resize(size);
  // On failure the buffer is cleared, leaving an empty SidBuffer rather than a partly filled one.
  if (!CreateWellKnownSid(type, nullptr, sid.bytes.data(), &size)) sid.bytes.clear();
  return sid;
}

SidBuffer FromText(const char* text) {
  SidBuffer sid;
  PSID parsed = nullptr;
  if (ConvertStringSidToSidA(text, &parsed)) {
    // Copies the SID out of the LocalAlloc'd buffer and frees that buffer, so the SidBuffer owns
    // the only copy.
    sid.bytes.assign(static_cast<BYTE*>(parsed), static_cast<BYTE*>(parsed) + GetLengthSid(parsed));
    LocalFree(parsed);
  }
  return sid;
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Only Wine's ntdll exports wine_get_version, so finding it marks the Wine case.
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The user of this process's token.
SidBuffer ProcessUser() {
  SidBuffer sid;
  ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return sid;
  // A fixed 512-byte buffer: if the token's user needs more, GetTokenInformation fails and an
  // empty SID is returned.
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size))
    return sid;
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  sid.bytes.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
  return sid;
}

// The accounts that may change what the engine trusts.
class Administrators {
 public:
  Administrators() {
    sids_.push_back(WellKnown(WinBuiltinAdministratorsSid));
    sids_.push_back(WellKnown(WinLocalSystemSid));
    sids_.push_back(FromText(kTrustedInstallerSid));
    // The Wine case adds the process's own user, since Wine reports every file as owned by it.
    if (RunningUnderWine()) sids_.push_back(ProcessUser());
  }
  bool Holds(PSID sid) {
    // A null or malformed SID is never an administrator, whatever the list holds.
    if (!sid || !IsValidSid(sid)) return false;
    for (SidBuffer& admin : sids_)
      if (admin.get() && EqualSid(admin.get(), sid)) return true;
    return false;
  }

 private:
  std::vector<SidBuffer> sids_;
};

Administrators& TheAdministrators() {
  // Built on the first call only; C++ makes this static's initialisation thread-safe.
  static Administrators administrators;
  return administrators;
}

std::string NameOf(PSID sid) {
  static constexpr struct {
    WELL_KNOWN_SID_TYPE type;
    const char* name;
  } kNames[] = {
      {WinWorldSid, "Everyone"},
      {WinAuthenticatedUserSid, "Authenticated Users"},
      {WinBuiltinUsersSid, "Users"},
      {WinInteractiveSid, "Interactive"},
      {WinAnonymousSid, "Anonymous Logon"},
      {WinCreatorOwnerSid, "CREATOR OWNER"},
      {WinBuiltinGuestsSid, "Guests"},
      {WinBuiltinPowerUsersSid, "Power Users"},
  };
  // Common groups get a readable name; any other SID is rendered as its string form, e.g.
  // "S-1-5-21-...".
  for (const auto& known : kNames)
    if (IsWellKnownSid(sid, known.type)) return known.name;
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "an unreadable account";
  std::string name = text;
  LocalFree(text);
  return name;
}

// The SID of an access entry that grants rights, with its mask; false for
// one that denies (it grants nothing). *unknown is set for a kind of entry
// that an access list should not hold.
bool GrantOf(const ACE_HEADER* header, ACCESS_MASK* mask, PSID* sid, bool* unknown) {
  *unknown = false;
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      *mask = ace->Mask;
      *sid = const_cast<DWORD*>(&ace->SidStart);
      return true;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header);
      *mask = ace->Mask;
      // The SID follows whichever of the two GUIDs the flags say are there.
      const BYTE* at = reinterpret_cast<const BYTE*>(&ace->ObjectType);
      // The GUID fields are present only when flagged. With neither flag the SID sits where
      // ObjectType would be; with both it is 32 bytes further on.
      if (ace->Flags & ACE_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      if (ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) at += sizeof(GUID);
      *sid = const_cast<BYTE*>(at);
      return true;
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
      return false;
    default:
      *unknown = true;
      return false;
  }
}

// The volume root of a full path: "C:\" or "\\server\share\"; its length.
size_t RootLength(const std::string& full) {
  // "C:\keys\a" gives 3, so the root is "C:\".
  if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') return 3;
  // "\\srv\sh\x" has its server slash at 5 and its share slash at 8, giving 9, so the root is
  // "\\srv\sh\".
  if (full.rfind("\\\\", 0) == 0) {
    const size_t server = full.find('\\', 2);
    if (server == std::string::npos) return full.size();
    const size_t share = full.find('\\', server + 1);
    return share == std::string::npos ? full.size() : share + 1;
  }
  // Any other form counts as all root, so no folder above it is walked.
  return full.size();
}

std::string Judge(const std::string& path, AccessReach reach) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, nullptr, nullptr, &descriptor);
  // The phrase carries the Win32 error code, so an unreadable descriptor is reported rather than
  // passed.
  if (error != ERROR_SUCCESS) return "cannot be checked (error " + std::to_string(error) + ")";
  std::string why = WhoElseMayChange(descriptor, reach);
  LocalFree(descriptor);
  return why;
}

}  // namespace

std::string WhoElseMayChange(const void* descriptor, AccessReach reach) {
  auto* sd = const_cast<void*>(descriptor);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner) return "has no owner";
  Administrators& administrators = TheAdministrators();
  // The owner can always rewrite the access list, so a non-allow-listed owner fails before any
  // entry is read.
  if (!administrators.Holds(owner)) return "is owned by " + NameOf(owner);
  BOOL present = FALSE;
  PACL dacl = nullptr;
  // A present but null DACL grants everyone full access, so it fails like an absent one.
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || !dacl) return "has no access list";
  const ACCESS_MASK changes = reach == AccessReach::kObject ? kChanges : kReplacesEntries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return "has an unreadable access list";
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Inherit-only entries apply only to new children, not to this object.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    ACCESS_MASK mask = 0;
    PSID sid = nullptr;
    bool unknown = false;
    if (!GrantOf(header, &mask, &sid, &unknown)) {
      // An entry of an unrecognised type ends the check with its type number rather than being
      // skipped.
      if (unknown) return "has an access entry of unknown type " + std::to_string(header->AceType);
      continue;
    }
    // Only the first offending grant is named; the scan stops there.
    if ((mask & changes) && !administrators.Holds(sid)) return "is writable by " + NameOf(sid);
  }
  return "";
}

std::string WhoElseMayWrite(const std::string& path) {
  char full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // When the buffer is too small, GetFullPathNameA returns the size it needs, which is at least
  // sizeof full.
  if (length == 0 || length >= sizeof full) return "cannot be checked (no full path)";
  std::string current(full, length);
  const size_t root = RootLength(current);
  while (current.size() > root && current.back() == '\\') current.pop_back();
  // The object itself is judged first; any finding there is returned without a folder prefix.
  const std::string object = Judge(current, AccessReach::kObject);
  if (!object.empty()) return object;
  // The folder directly holding the object uses the full mask, so no one else may add a file
  // beside it.
  AccessReach reach = AccessReach::kObject;  // the folder that holds it
  while (current.size() > root) {
    const size_t cut = current.find_last_of('\\');
    if (cut == std::string::npos) break;
    // For "C:\keys", the cut is at 2 but the root length is 3, so the result is "C:\" and the root
    // keeps its backslash.
    current.resize(std::max(cut, root));
    const std::string why = Judge(current, reach);
    if (!why.empty()) return "is in " + current + ", which " + why;
    // Every folder after the first one above the object is judged only for rights that replace
    // entries.
    reach = AccessReach::kFolderAbove;
  }
  return "";
}

}  // namespace tess::engine
