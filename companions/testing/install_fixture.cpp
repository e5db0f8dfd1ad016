/*
 * Provides scoped owners that reset a registry value, a key tree or named folder entries, and an
 * InstallFixture that combines them. The fixture reads the Program Files folder from the registry
 * once and derives the install folder from it. Its owners remove or restore what a test changed
 * when the fixture is destroyed. SetUp checks the preconditions and calls Clean, which waits for
 * started programs and then resets the registry, the folders, the placed files and the companion
 * log. TearDown waits again and removes the maker folder only if it was absent at construction.
 */
#include "install_fixture.h"

#include "engine_call.h"
#include "fixtures.h"
#include "launch_key.h"
#include "launch_rules.h"
#include "program_launch.h"
#include "registry_text.h"
#include "suite_registry.h"

namespace tess_test {

ScopedRegValue::ScopedRegValue(HKEY root, const char* subkey, const char* name)
    : root_(root), subkey_(subkey), name_(name) {
  // The value's bytes and type are kept so the destructor can put it back as it was.
  present_ = ReadRawValue(root_, subkey_.c_str(), name_.c_str(), &bytes_, &type_);
}

ScopedRegValue::~ScopedRegValue() {
  // The value did not exist before, so whatever the test wrote is removed.
  if (!present_) {
    Remove();
    return;
  }
  HKEY key = nullptr;
  // Creating the key recreates it if the test deleted it; on failure the value is left as the test
  // left it.
  if (RegCreateKeyExA(root_, subkey_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  // Writes back the exact bytes and type, including any terminating zero.
  RegSetValueExA(key, name_.c_str(), 0, type_, reinterpret_cast<const BYTE*>(bytes_.data()),
                 static_cast<DWORD>(bytes_.size()));
  RegCloseKey(key);
}

void ScopedRegValue::Remove() const {
  HKEY key = nullptr;
  // A missing key means there is nothing to remove.
  if (RegOpenKeyExA(root_, subkey_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name_.c_str());
  RegCloseKey(key);
}

ScopedRegKeyTree::ScopedRegKeyTree(HKEY root, const char* subkey) : root_(root), subkey_(subkey) {
  // The tree is deleted both at construction and at destruction, so its earlier contents are not
  // kept.
  DeleteKeyTree(root_, subkey_.c_str());
}

ScopedRegKeyTree::~ScopedRegKeyTree() { DeleteKeyTree(root_, subkey_.c_str()); }

ScopedFolderEntries::ScopedFolderEntries(std::string folder, std::vector<std::string> names)
    : folder_(std::move(folder)), names_(std::move(names)) {
  // Removing at construction as well clears leftovers from an earlier run before the test starts.
  Remove();
}

ScopedFolderEntries::~ScopedFolderEntries() { Remove(); }

void ScopedFolderEntries::Remove() const {
  for (const std::string& name : names_) {
    const std::string path = folder_ + "\\" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path);
    } else {
      // Read-only or other attributes are cleared first, so that DeleteFileA is not refused.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
}

namespace {
std::string PrefixProgramFiles() {
  return tess::RegText(HKEY_LOCAL_MACHINE, tess::kCurrentVersionKey, tess::kProgramFilesDirValue);
}
}  // namespace

// Whether the maker folder existed is recorded at construction, which is before Clean creates it,
// so that TearDown can tell whether to remove it.
InstallFixture::InstallFixture()
    : program_files_(PrefixProgramFiles()),
      install_dir_(tess::InstallDirFor(program_files_)),
      program_files_value_(HKEY_LOCAL_MACHINE, tess::kCurrentVersionKey, tess::kProgramFilesDirValue),
      launch_key_value_(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, tess::kLaunchKeyPolicyValue),
      suite_key_(HKEY_CURRENT_USER, tess::kSuiteKey),
      maker_folder_existed_(GetFileAttributesA(tess::MakerFolderFor(program_files_).c_str()) !=
                            INVALID_FILE_ATTRIBUTES),
      placed_(install_dir_, {tess::kAgentFile, tess::kStagedAgentFile, tess::kQuickLinkFile, "tssetup.dll",
                             "tssetup.ini"}) {}

void InstallFixture::SetUp() {
  ASSERT_FALSE(program_files_.empty()) << "the prefix names no Program Files folder";
  ASSERT_TRUE(tess::PathPresent(tess::EnginePath())) << "the engine is not installed in the prefix";
  Clean();
}

void InstallFixture::TearDown() {
  // Programs still running could hold or recreate what the owners remove.
  EXPECT_TRUE(WaitForStartedPrograms());
  if (!maker_folder_existed_) RemoveTree(tess::MakerFolderFor(program_files_));
}

void InstallFixture::Clean() {
  // Running companions could otherwise rewrite the files and keys that the following steps reset.
  ASSERT_TRUE(WaitForStartedPrograms());
  // Restores the value that was read at construction, in case an earlier test changed or removed
  // it.
  SetProgramFilesDir(program_files_.c_str());
  CreateDirectoryA(tess::MakerFolderFor(program_files_).c_str(), nullptr);
  CreateDirectoryA(install_dir_.c_str(), nullptr);
  placed_.Remove();
  DeleteKeyTree(HKEY_CURRENT_USER, tess::kSuiteKey);
  // Only the value: the key also holds the policies of others (trusted servers).
  launch_key_value_.Remove();
  log_.Clear();
}

void InstallFixture::Install(const char* double_name, const char* name) {
  // FALSE lets the copy overwrite a file that is already there.
  ASSERT_TRUE(CopyFileA(BuiltProgram(double_name).c_str(), Installed(name).c_str(), FALSE))
      << double_name << " -> " << name;
}

void InstallFixture::SetInfo(const InfoSettings& settings) {
  // The assertion stops the loop at the first name that fails to be written.
  for (const auto& s : settings)
    ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kInfoKey, s.first, s.second)) << s.first;
}

void InstallFixture::SetProgramFilesDir(const char* value) {
  // A null value means the test wants the value absent.
  if (!value) {
    program_files_value_.Remove();
    return;
  }
  // With the terminating zero, as the system keeps its own values.
  ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kCurrentVersionKey, tess::kProgramFilesDirValue, value,
                                 true));
}

std::string InstallFixture::AgentCall(const std::string& key_switch) const {
  // Matches a recorder line of file name, arguments and working directory: the agent called with
  // key_switch as its arguments, inside the install folder.
  return std::string(tess::kAgentFile) + "|" + key_switch + "|" + install_dir_;
}

// The empty middle field means the quick-link program was called with no arguments.
std::string InstallFixture::QuickLinkCall() const { return std::string(tess::kQuickLinkFile) + "||" + install_dir_; }

}  // namespace tess_test
