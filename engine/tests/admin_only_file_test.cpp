// The administrator-only rule: an allow-list of owners and of who may
// change a file or a folder on its path. Judged on security descriptors the
// test writes (SDDL), and on files and folders whose access the test sets.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "admin_only_file.h"
#include "fixtures.h"
#include "signed_tree.h"
#include "wine_check.h"

namespace {

using tess::engine::AccessReach;
using tess::engine::WhoElseMayChange;
using tess::engine::WhoElseMayWrite;

constexpr char kUser[] = "S-1-5-21-1-2-3-1001";
constexpr char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::string Verdict(const std::string& sddl, AccessReach reach) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return "(SDDL not converted, error " + std::to_string(GetLastError()) + ")";
  std::string why = WhoElseMayChange(descriptor, reach);
  LocalFree(descriptor);
  return why;
}

std::string ProcessUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  char buffer[512] = {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  char* text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::string sid = text ? text : "";
  LocalFree(text);
  return sid;
}

TEST(AdminOnlyRuleTest, OnlyAdministratorsSystemAndTrustedInstallerMayOwnOrChange) {
  const std::string admins = "(A;;FA;;;BA)(A;;FA;;;SY)";
  const struct {
    const char* row;
    std::string sddl;
    std::string wantObject;  // as the object, or the folder that holds it
    std::string wantAbove;   // as a folder further up
  } cases[] = {
      {"owned by Administrators; Users read", "O:BAD:P" + admins + "(A;;FR;;;BU)", "", ""},
      {"owned by SYSTEM", "O:SYD:P" + admins, "", ""},
      {"owned by TrustedInstaller, which may change it", std::string("O:") + kTrustedInstaller + "D:P" + admins +
                                                             "(A;;FA;;;" + kTrustedInstaller + ")",
       "", ""},
      {"owned by a user", std::string("O:") + kUser + "D:P" + admins, std::string("is owned by ") + kUser,
       std::string("is owned by ") + kUser},
      {"owned by Users", "O:BUD:P" + admins, "is owned by Users", "is owned by Users"},
      {"a single user's SID may write", "O:BAD:P" + admins + "(A;;FW;;;" + kUser + ")",
       std::string("is writable by ") + kUser, ""},
      {"Users may append (add a folder)", "O:BAD:P" + admins + "(A;;0x4;;;BU)", "is writable by Users", ""},
      {"Users may write attributes", "O:BAD:P" + admins + "(A;;0x100;;;BU)", "is writable by Users", ""},
      {"Users may delete children", "O:BAD:P" + admins + "(A;;0x40;;;BU)", "is writable by Users",
       "is writable by Users"},
      {"Users may delete it", "O:BAD:P" + admins + "(A;;SD;;;BU)", "is writable by Users", "is writable by Users"},
      {"Everyone may rewrite the access list", "O:BAD:P" + admins + "(A;;WD;;;WD)", "is writable by Everyone",
       "is writable by Everyone"},
      {"Authenticated Users may take ownership", "O:BAD:P" + admins + "(A;;WO;;;AU)",
       "is writable by Authenticated Users", "is writable by Authenticated Users"},
      {"generic write for Interactive", "O:BAD:P" + admins + "(A;;GW;;;IU)", "is writable by Interactive", ""},
      {"generic all for a user", "O:BAD:P" + admins + "(A;;GA;;;" + kUser + ")",
       std::string("is writable by ") + kUser, std::string("is writable by ") + kUser},
      {"CREATOR OWNER on the object itself", "O:BAD:P" + admins + "(A;;FA;;;CO)", "is writable by CREATOR OWNER",
       "is writable by CREATOR OWNER"},
      {"a deny-only entry grants nothing", "O:BAD:P(D;;FA;;;BU)" + admins, "", ""},
      {"a deny does not cancel a later grant", "O:BAD:P(D;;FW;;;WD)" + admins + "(A;;FW;;;BU)",
       "is writable by Users", ""},
      {"an inherited grant counts", "O:BAD:AI" + admins + "(A;ID;FA;;;BU)", "is writable by Users",
       "is writable by Users"},
      {"an inherit-only grant is for new children only", "O:BAD:P" + admins + "(A;OICIIO;FA;;;BU)", "", ""},
      {"an empty access list", "O:BAD:P", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.wantObject, Verdict(c.sddl, AccessReach::kObject)) << c.row << ": " << c.sddl;
    EXPECT_EQ(c.wantAbove, Verdict(c.sddl, AccessReach::kFolderAbove)) << c.row << ": " << c.sddl;
  }
  // No access list at all (a null DACL) lets everyone do anything. Made by
  // hand: Wine reads "D:NO_ACCESS_CONTROL" as an empty list, not a null one.
  SECURITY_DESCRIPTOR open = {};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  BYTE admins_sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof admins_sid;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins_sid, &size));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, admins_sid, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_EQ("has no access list", WhoElseMayChange(&open, AccessReach::kObject)) << "a null access list";
  EXPECT_EQ("has no access list", WhoElseMayChange(&open, AccessReach::kFolderAbove)) << "a null access list";
}

TEST(AdminOnlyRuleTest, TheAccountRunningTheEngineCountsOnlyUnderWine) {
  const std::string self = ProcessUserSid();
  ASSERT_FALSE(self.empty());
  const std::string sddl = "O:" + self + "D:P(A;;FA;;;SY)(A;;FA;;;" + self + ")";
  // Wine: one account, owner of every file of the Unix user that runs Wine
  // and granted all of it; Windows: an administrator's own SID keeps its
  // rights in that user's unelevated processes, so it never counts.
  const std::string want = tess_test::RunningOnWine() ? "" : "is owned by " + self;
  EXPECT_EQ(want, Verdict(sddl, AccessReach::kObject));
}

// Sets `path`'s owner and access list as SDDL says (its owner and DACL
// parts), protected from inheritance.
void SetAccess(const std::string& path, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                    nullptr))
      << sddl;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  if (owner) what |= OWNER_SECURITY_INFORMATION;
  EXPECT_EQ(ERROR_SUCCESS, SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, what, owner,
                                                 nullptr, dacl, nullptr))
      << path << " " << sddl;
  LocalFree(descriptor);
}

TEST(AdminOnlyFileTest, AFileIsJudgedWithEveryFolderOnItsPath) {
  // Administrators own and alone change the folders and the file; Users read.
  const std::string adminOnly = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FR;;;BU)";
  enum class Where { kFile, kFolder, kAbove };
  const struct {
    const char* row;
    Where where;        // whose access the row sets
    std::string sddl;
    bool wineKeepsIt;   // Wine keeps only what maps to the Unix mode bits
    std::string want;   // "<file>", "<folder>" and "<above>" stand for the paths
  } cases[] = {
      {"administrators only", Where::kFile, adminOnly, true, ""},
      {"Everyone may write the file", Where::kFile, adminOnly + "(A;;FA;;;WD)", true, "<file> is writable by Everyone"},
      {"Everyone may add files beside it", Where::kFolder, adminOnly + "(A;;FA;;;WD)", true,
       "<file> is in <folder>, which is writable by Everyone"},
      {"Everyone may delete entries further up", Where::kAbove, adminOnly + "(A;;FA;;;WD)", true,
       "<file> is in <above>, which is writable by Everyone"},
      {"a single user's SID may write the file", Where::kFile, adminOnly + "(A;;FW;;;" + kUser + ")", false,
       std::string("<file> is writable by ") + kUser},
      {"the file is owned by a user", Where::kFile,
       std::string("O:") + kUser + "D:P(A;;FA;;;BA)(A;;FA;;;SY)", false, std::string("<file> is owned by ") + kUser},
      {"Users may add files beside it", Where::kFolder, adminOnly + "(A;;FW;;;BU)", false,
       "<file> is in <folder>, which is writable by Users"},
      {"Users may delete entries further up", Where::kAbove, adminOnly + "(A;;0x10040;;;BU)", false,
       "<file> is in <above>, which is writable by Users"},
      {"Users are only denied writing", Where::kFile, "O:BAD:P(D;;FW;;;BU)(A;;FA;;;BA)(A;;FA;;;SY)", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    signed_test::SystemDriveFolder base("admin-only");
    const std::string above = base.Join("above");
    const std::string folder = above + "\\folder";
    const std::string file = folder + "\\root.json";
    ASSERT_TRUE(CreateDirectoryA(above.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(tess_test::WriteFileBytes(file, "{}"));
    // As an administrator keeps them (on Windows the test runs elevated).
    for (const std::string& path : {above, folder, file}) SetAccess(path, adminOnly);
    SetAccess(c.where == Where::kFile ? file : c.where == Where::kFolder ? folder : above, c.sddl);

    std::string want = c.want;
    for (const auto& name : {std::make_pair("<file>", file), std::make_pair("<folder>", folder),
                             std::make_pair("<above>", above)}) {
      for (size_t at = want.find(name.first); at != std::string::npos; at = want.find(name.first))
        want.replace(at, std::string(name.first).size(), name.second);
    }
    if (!want.empty()) want = want.substr(file.size() + 1);
    // Wine: SetNamedSecurityInfo keeps only the mode bits that an access
    // list maps to (the owner's and Everyone's), and reads the descriptor
    // back from them; a user's SID, another owner and Users are not kept,
    // so there the file reads as administrators only.
    if (tess_test::RunningOnWine() && !c.wineKeepsIt) want = "";
    EXPECT_EQ(want, WhoElseMayWrite(file));
    // Owner and access as the temporary folder had them, so that it can be removed.
    for (const std::string& path : {file, folder, above}) SetAccess(path, "D:P(A;OICI;FA;;;WD)");
  }
}

}  // namespace
