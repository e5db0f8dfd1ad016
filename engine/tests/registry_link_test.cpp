// The per-user record lies where a low-integrity process can write, so a key
// of it may have been replaced by a registry link to a key the engine must
// not write (one under HKLM here): the engine reads its settings as they
// come, but writes neither "Update" nor "EngineVer" through the link, and
// says so.
#include <gtest/gtest.h>
#include <winternl.h>

#include <algorithm>

#include "debug_line_reader.h"
#include "fixtures.h"
#include "registry_text.h"
#include "suite_registry.h"
#include "update_test_support.h"

namespace {

using update_test::DownloadRun;

constexpr char kTargetKey[] = "Software\\TessLinkTarget";
constexpr wchar_t kTargetName[] = L"\\Registry\\Machine\\Software\\TessLinkTarget";

// Removes the link key itself (opened without following it); deleting it by
// path would reach the target instead.
void DeleteLink(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, REG_OPTION_OPEN_LINK, DELETE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  using NtDeleteKeyProc = LONG(NTAPI*)(HANDLE);
  const auto deleteKey = reinterpret_cast<NtDeleteKeyProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
  if (deleteKey) deleteKey(key);
  RegCloseKey(key);
}

// HKCU\`path` as a registry link to HKLM\Software\TessLinkTarget for the
// lifetime of the object; the target holds the Info record's `values` (under
// "Info" when the link stands for the suite's key).
class RegistryLinkInPlace {
 public:
  RegistryLinkInPlace(const char* path, bool linkIsSuiteKey, const engine_test::InfoValues& values) : path_(path) {
    tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTargetKey);
    const std::string info = linkIsSuiteKey ? std::string(kTargetKey) + "\\Info" : kTargetKey;
    for (const auto& value : values)
      EXPECT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, info.c_str(), value.first, value.second)) << value.first;
    tess::WriteRegText(HKEY_LOCAL_MACHINE, kTargetKey, "Marker", "target");
    tess_test::DeleteKeyTree(HKEY_CURRENT_USER, path);
    HKEY link = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_CREATE_LINK,
                                             KEY_ALL_ACCESS, nullptr, &link, nullptr));
    if (link) {
      EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                              reinterpret_cast<const BYTE*>(kTargetName),
                                              static_cast<DWORD>(wcslen(kTargetName) * sizeof(wchar_t))));
      RegCloseKey(link);
    }
  }
  ~RegistryLinkInPlace() {
    DeleteLink(path_);
    tess_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kTargetKey);
  }
  RegistryLinkInPlace(const RegistryLinkInPlace&) = delete;
  RegistryLinkInPlace& operator=(const RegistryLinkInPlace&) = delete;

 private:
  const char* path_;
};

bool HasValue(HKEY root, const std::string& key, const char* name) {
  std::string bytes;
  DWORD type = 0;
  return tess_test::ReadRawValue(root, key.c_str(), name, &bytes, &type);
}

TEST(RegistryLink, TheEngineWritesNothingThroughALinkInThePerUserRecord) {
  const struct {
    const char* row;
    const char* linkPath;
    bool linkIsSuiteKey;
    bool process;  // engine files too, so "EngineVer" is written
    std::vector<std::string> wantLines;
  } cases[] = {
      {"the Info key is a link", tess::kInfoKey, false, false,
       {std::string("[QTESS] Update not written: HKEY_CURRENT_USER\\") + tess::kInfoKey + " is a registry link"}},
      {"the suite's key is a link", tess::kSuiteKey, true, true,
       {std::string("[QTESS] EngineVer not written: HKEY_CURRENT_USER\\") + tess::kSuiteKey + " is a registry link",
        std::string("[QTESS] Update not written: HKEY_CURRENT_USER\\") + tess::kSuiteKey + " is a registry link"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    engine_test::UninstallEntryCleanup uninstall;
    update_test::ScopedEngineVersion version(nullptr);
    engine_test::InfoRecord info;
    update_test::UpdateServer server;
    tess_test::TempDir install("registry-link");
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "alpha", "1", "-", "0");
    server.tree().AddPackage("/PACK/a.ui", "a.exe", "alpha");
    server.tree().SetManifest(manifest);
    update_test::EngineTree engine;
    if (c.process) {
      engine.Version("2.0.17").Add("e.ui", "e.dll", "engine file");
      engine.Publish(server.tree());
    }
    server.tree().ExpectAll(server.http());
    const std::string engineUrl = server.engineUrl();
    engine_test::InfoValues values = {{"UrlEngine", engineUrl.c_str()}};
    if (c.process) values.push_back({"Process", "TRUE"});
    RegistryLinkInPlace link(c.linkPath, c.linkIsSuiteKey, values);
    // Wine follows the link as Windows does: the record is read from its target.
    ASSERT_EQ("target", tess::RegText(HKEY_CURRENT_USER, c.linkPath, "Marker"));

    const DownloadRun run = update_test::RunDownload(server.url(), install.path());
    EXPECT_EQ(1, run.result) << tess_test::JoinLines(run.lines);
    server.http().VerifyRequests();
    EXPECT_EQ("alpha", tess_test::ReadFileBytes(install.Join("a.exe")));
    for (const std::string& line : c.wantLines)
      EXPECT_NE(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), line))
          << line << "\n" << tess_test::JoinLines(run.lines);
    // The target got nothing, and the link is still a link.
    const std::string targetInfo = c.linkIsSuiteKey ? std::string(kTargetKey) + "\\Info" : kTargetKey;
    EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, targetInfo, "Update"));
    EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kTargetKey, "EngineVer"));
    EXPECT_EQ("target", tess::RegText(HKEY_CURRENT_USER, c.linkPath, "Marker"));
  }
}

}  // namespace
