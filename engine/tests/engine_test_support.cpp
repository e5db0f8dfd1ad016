/*
 * Scoped test fixtures that write registry keys, registry values or files when constructed and
 * remove them when destroyed, plus thin wrappers that bind the engine's exports by name from the
 * loaded module. Every fixture deletes what it covers before writing, so leftovers from an earlier
 * aborted test cannot reach the next one. SeamEngine builds on EngineLibrary: it loads the seam
 * build, starts a fresh session when the module was already mapped, and restores the real steps
 * before the module is freed. Setup problems are reported with gtest EXPECTs rather than thrown,
 * so the test goes on and reports what it saw.
 */
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "launch_key.h"
#include "scoped_handle.h"
#include "registry_text.h"
#include "suite_registry.h"
#include "trusted_servers.h"
#include "url_transfer.h"
#include "uninstall_entry.h"

using namespace tess::engine;

namespace engine_test {

// SystemFile uses this to place its files in the system directory. The buffer starts zeroed, so
// the returned text always ends inside it.
std::string SystemDir() {
  char dir[MAX_PATH] = {};
  GetSystemDirectoryA(dir, MAX_PATH);
  return dir;
}

InfoRecord::InfoRecord(const InfoValues& values) { Reset(values); }

InfoRecord::~InfoRecord() { tess_test::DeleteKeyTree(HKEY_CURRENT_USER, tess::kInfoKey); }

// The whole key tree is deleted first, so values from an earlier Reset or an earlier test do not
// survive and the record holds exactly `values`. Each write is checked on its own, and a failure
// names the value.
void InfoRecord::Reset(const InfoValues& values) {
  tess_test::DeleteKeyTree(HKEY_CURRENT_USER, tess::kInfoKey);
  for (const auto& value : values)
    EXPECT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kInfoKey, value.first, value.second)) << value.first;
}

// Deleting in the constructor as well as the destructor means a test starts without an entry even
// when an earlier test died before its destructor ran.
UninstallEntryCleanup::UninstallEntryCleanup() { tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey); }

UninstallEntryCleanup::~UninstallEntryCleanup() { tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey); }

namespace {
// Values are named "1", "2", ... in list order, so {"a", "b"} becomes "1"="a" and "2"="b". An
// empty list writes nothing.
void WriteServers(const char* key, const std::vector<std::string>& servers) {
  for (size_t i = 0; i < servers.size(); ++i)
    EXPECT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, key, std::to_string(i + 1).c_str(), servers[i], true))
        << key << " " << servers[i];
}
// All three policy keys go together, whichever of the three lists the earlier object set.
void RemovePolicy() {
  tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTrustedServersPolicyKey);
  tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTrustedEngineServersPolicyKey);
  tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUpdateMirrorsPolicyKey);
}
}  // namespace

TrustedServerPolicy::TrustedServerPolicy(const std::vector<std::string>& servers,
                                         const std::vector<std::string>& engineServers,
                                         const std::vector<std::string>& mirrors) {
  // The old policy is cleared first, so a shorter list cannot leave a higher numbered value from a
  // longer one. The default object writes no lists, so it only clears.
  RemovePolicy();
  WriteServers(kTrustedServersPolicyKey, servers);
  WriteServers(kTrustedEngineServersPolicyKey, engineServers);
  WriteServers(kUpdateMirrorsPolicyKey, mirrors);
}

TrustedServerPolicy::~TrustedServerPolicy() { RemovePolicy(); }

// The file is deleted even when content is given, so with null content the object guarantees the
// file is absent rather than keeping an old one.
SystemFile::SystemFile(const char* name, const char* content) : path_(SystemDir() + "\\" + name) {
  DeleteFileA(path_.c_str());
  if (content) {
    EXPECT_TRUE(tess_test::WriteFileBytes(path_, content)) << path_;
  }
}

SystemFile::~SystemFile() { DeleteFileA(path_.c_str()); }

// A failed load leaves loaded() false; the entry wrappers below then fail the test and return -1.
EngineLibrary::EngineLibrary(const char* fileName) : module_(LoadLibraryA(fileName)) {
  EXPECT_TRUE(module_.valid()) << "cannot load " << fileName << ", error " << GetLastError();
}

// The export is bound on every call. A missing export fails the test and yields -1 in place of the
// engine's result.
int EngineLibrary::Download(const char* url, const char* installDir, int showProgress) const {
  auto fn = Bind<NqHTTPDownloadFn>("NqHTTPDownload");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(url, installDir, showProgress) : -1;
}

int EngineLibrary::CopyDown(const char* url, const char* installDir, int showProgress) const {
  auto fn = Bind<NqHTTPCopyDownFn>("NqHTTPCopyDown");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(url, installDir, showProgress) : -1;
}

int EngineLibrary::IsExistUpdate(const char* ignored, const char* installDir) const {
  auto fn = Bind<NqIsExistUpdateFn>("NqIsExistUpdate");
  EXPECT_TRUE(fn != nullptr);
  return fn ? fn(ignored, installDir) : -1;
}

// The check runs before this object's own load. If the module is already mapped, that load only
// adds a reference and runs no start-up, so the delegated constructor restarts the session itself.
SeamEngine::SeamEngine() : SeamEngine(GetModuleHandleA("TsfetchV_seam.dll") != nullptr) {}

SeamEngine::SeamEngine(bool stayedLoaded) : EngineLibrary("TsfetchV_seam.dll") {
  if (stayedLoaded && loaded()) Bind<decltype(&TessSeamStartFreshSession)>("TessSeamStartFreshSession")();
}

SeamEngine::~SeamEngine() {
  // The steps may point into this test; the library is about to go anyway.
  if (loaded()) SetSteps(nullptr);
}

// The export returns the full length, and one byte goes to the terminator, so length >= size means
// the text was cut. For example, a length of 1500 grows the buffer to 1501 and reads again. An
// unknown name (-1) fails the test and yields "(unknown)".
std::string SeamEngine::SessionValue(const char* name) const {
  auto fn = Bind<decltype(&TessSeamSessionValue)>("TessSeamSessionValue");
  std::vector<char> text(1024);
  int length = fn(name, text.data(), static_cast<int>(text.size()));
  EXPECT_GE(length, 0) << "the session has no value " << name;
  if (length < 0) return "(unknown)";
  if (static_cast<size_t>(length) >= text.size()) {
    text.resize(static_cast<size_t>(length) + 1);
    length = fn(name, text.data(), static_cast<int>(text.size()));
  }
  return std::string(text.data(), static_cast<size_t>(length));
}

const SessionSteps& SeamEngine::DefaultSteps() const {
  return *Bind<decltype(&TessSeamDefaultSteps)>("TessSeamDefaultSteps")();
}

void SeamEngine::SetSteps(const SessionSteps* steps) const {
  Bind<decltype(&TessSeamSetSteps)>("TessSeamSetSteps")(steps);
}

void SeamEngine::UserCancel() const { Bind<decltype(&TessSeamUserCancel)>("TessSeamUserCancel")(); }

// The owner window is always null through this wrapper.
int SeamEngine::TimedMessageBox(const char* text, const char* caption, UINT style, UINT milliseconds) const {
  return Bind<decltype(&TessSeamTimedMessageBox)>("TessSeamTimedMessageBox")(nullptr, text, caption, style,
                                                                             milliseconds);
}

void SeamEngine::ShowWarning(const char* key, const char* defaultText) const {
  Bind<decltype(&TessSeamShowWarning)>("TessSeamShowWarning")(key, defaultText);
}

void SeamEngine::RemoveAgentOnFailure() const {
  Bind<decltype(&TessSeamRemoveAgentOnFailure)>("TessSeamRemoveAgentOnFailure")();
}

int SeamEngine::IsProxyEnabled() const { return Bind<decltype(&TessSeamIsProxyEnabled)>("TessSeamIsProxyEnabled")(); }

int SeamEngine::IsTrustedSource(const char* engineUrl, const char* sourceUrl) const {
  return Bind<decltype(&TessSeamIsTrustedSource)>("TessSeamIsTrustedSource")(engineUrl, sourceUrl);
}

void SeamEngine::CreateProgressDialog(int showWindow) const {
  Bind<decltype(&TessSeamCreateProgressDialog)>("TessSeamCreateProgressDialog")(showWindow);
}

// The returned length is ignored, so a text longer than 511 characters comes back cut. The indexes
// 0 to 3 follow the order given in the seam header.
std::vector<std::string> SeamEngine::ProgressWindowTexts() const {
  auto fn = Bind<decltype(&TessSeamProgressWindowText)>("TessSeamProgressWindowText");
  std::vector<std::string> texts;
  for (int i = 0; i < 4; ++i) {
    char text[512] = {};
    fn(i, text, sizeof(text));
    texts.push_back(text);
  }
  return texts;
}

// Only the process id is set; every other field keeps its default.
tess_test::DialogQuery OwnBoxes() {
  tess_test::DialogQuery query;
  query.process_id = GetCurrentProcessId();
  return query;
}

// The key is created when missing. Only the value is deleted and rewritten, so other policy values
// under the same key stay.
PolicyDword::PolicyDword(const char* name, DWORD value) : name_(name) {
  tess::ScopedRegKey key;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.receive(), nullptr));
  RegDeleteValueA(key.get(), name_.c_str());
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), name_.c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

// The key is opened, not created: if it is missing, nothing is done, and the key itself always
// stays.
PolicyDword::~PolicyDword() {
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
    RegDeleteValueA(key.get(), name_.c_str());
}

}  // namespace engine_test
