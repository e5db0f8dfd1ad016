// Where the engine's trust starts, through NqHTTPDownload against a signed
// server tree: once an install has verified signed metadata, a TrustRoot
// policy that is missing or cannot be used refuses the update (the warning
// and a debug line naming the cause) and never falls back to checking by
// CRC-32 only; and an administrator's new TrustRoot starts the chain again
// from itself when it is newer than the stored root or was never trusted
// here, while an old root this install trusted before does not.
#include <gtest/gtest.h>
#include <aclapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "fixtures.h"
#include "language_messages.h"
#include "policy_values.h"
#include "registry_text.h"
#include "signed_tree.h"
#include "update_test_support.h"

namespace {

using signed_test::SigningKey;
using update_test::DownloadRun;

std::string Lines(const DownloadRun& run) { return tess_test::JoinLines(run.lines); }

bool HasLine(const DownloadRun& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

bool HasLineStarting(const DownloadRun& run, const std::string& start) {
  return std::any_of(run.lines.begin(), run.lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

std::string BoxTexts(const DownloadRun& run) {
  std::string texts;
  for (const auto& box : run.boxes) texts += (texts.empty() ? "" : " | ") + box.text;
  return texts;
}

std::string Verified(int root, int version) {
  const std::string v = std::to_string(version);
  return "[QTESS] verified metadata: root " + std::to_string(root) + ", timestamp " + v + ", snapshot " + v +
         ", targets " + v;
}

void SetTrustRoot(const std::string& path) {
  ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy, path));
}

void RemoveTrustRoot() { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy); }

// Lets Everyone change `path` (under Wine: the Unix "other" bits, which Wine
// reads back as an Everyone entry, so the test sees the same on both).
void LetEveryoneWrite(const std::string& path) {
  EXPLICIT_ACCESSA access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = GRANT_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  access.Trustee.ptstrName = const_cast<char*>("EVERYONE");
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                 nullptr, &old, nullptr, &descriptor));
  PACL acl = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclA(1, &access, old, &acl));
  EXPECT_EQ(ERROR_SUCCESS, SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr));
  LocalFree(acl);
  LocalFree(descriptor);
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A copy of `bytes` at a path longer than MAX_PATH under `base`, made and
// removed through "\\?\" paths (the ANSI file functions stop at MAX_PATH).
class LongPathFile {
 public:
  LongPathFile(const std::string& base, const std::string& bytes) {
    std::string folder = base;
    for (char c : {'a', 'b', 'c'}) {
      folder += "\\" + std::string(100, c);
      folders_.push_back(folder);
      EXPECT_TRUE(CreateDirectoryW(Wide("\\\\?\\" + folder).c_str(), nullptr)) << GetLastError();
    }
    path_ = folder + "\\root.json";
    HANDLE file = CreateFileW(Wide("\\\\?\\" + path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  ~LongPathFile() {
    DeleteFileW(Wide("\\\\?\\" + path_).c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
      RemoveDirectoryW(Wide("\\\\?\\" + *folder).c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::vector<std::string> folders_;
  std::string path_;
};

class SignedTrustTest : public ::testing::Test {
 protected:
  SignedTrustTest() {
    RemoveTrustRoot();
    info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
    EXPECT_TRUE(tess_test::WriteFileBytes(install_.Join("app.exe"), "application 0"));
  }
  ~SignedTrustTest() override { RemoveTrustRoot(); }

  // The suite whose app.exe holds `app`, with its metadata of `version`
  // signed by `key`; served for any number of runs.
  void Publish(const std::string& app, const SigningKey& key, std::uint64_t version) {
    server_.http().Clear();
    tess_test::ManifestBuilder manifest;
    manifest.Add("app.ui", "app.exe", app, "1", "-", "0");
    server_.tree().AddPackage("/PACK/app.ui", "app.exe", app);
    server_.tree().SetManifest(manifest);
    for (const char* path : {"/PACK/tsman.ui", "/PACK/app.ui"})
      server_.tree().Expect(server_.http(), path, tess_http::HttpServer::Times::kAnyNumber);
    signed_test::ServeMetadata(server_.http(), key, version,
                               {{"/PACK/tsman.ui", server_.tree().Bytes("/PACK/tsman.ui")},
                                {"/PACK/app.ui", server_.tree().Bytes("/PACK/app.ui")}});
  }

  // A root file, as an administrator keeps it.
  std::string RootFile(const std::string& name, const std::string& bytes) {
    const std::string path = trust_.Join(name);
    EXPECT_TRUE(tess_test::WriteFileBytes(path, bytes)) << path;
    return path;
  }

  DownloadRun Run() { return update_test::RunDownload(server_.url(), install_.path()); }

  std::string App() const { return tess_test::ReadFileBytes(install_.Join("app.exe")); }

  update_test::UpdateServer server_;
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
  signed_test::SystemDriveFolder install_{"signed-install"};
  signed_test::SystemDriveFolder trust_{"signed-trust"};
};

TEST_F(SignedTrustTest, AfterASignedInstallAMissingOrUnusableTrustRootRefusesAndChangesNothing) {
  SigningKey key;
  const std::string root = signed_test::SignedRoot(1, key);
  const std::string rootPath = RootFile("root.json", root);
  SetTrustRoot(rootPath);
  Publish("application 1", key, 1);
  {
    const DownloadRun run = Run();
    ASSERT_EQ(1, run.result) << Lines(run);
    ASSERT_TRUE(HasLine(run, Verified(1, 1))) << Lines(run);
    ASSERT_EQ("application 1", App());
  }
  // A newer suite, properly signed: each run below would install it.
  Publish("application 2", key, 2);

  const std::string writable = RootFile("writable.json", root);
  LetEveryoneWrite(writable);
  CreateDirectoryA(trust_.Join("open").c_str(), nullptr);
  const std::string inOpenFolder = trust_.Join("open\\root.json");
  ASSERT_TRUE(tess_test::WriteFileBytes(inOpenFolder, root));
  LetEveryoneWrite(trust_.Join("open"));
  const LongPathFile longPath(trust_.path(), root);
  const std::string missing = trust_.Join("missing.json");
  const std::string metadata = install_.Join("metadata");

  enum class Kind { kRemove, kText, kNumber };
  const struct {
    const char* row;
    Kind kind;
    std::string value;
    std::string wantLine;
  } cases[] = {
      {"no TrustRoot value", Kind::kRemove, "",
       "[QTESS] metadata: root TrustRoot policy is missing, but " + metadata +
           " holds verified metadata: not checking by CRC-32 only"},
      {"an empty value", Kind::kText, "", "[QTESS] metadata: root TrustRoot policy is empty"},
      {"a path longer than MAX_PATH to a real root", Kind::kText, longPath.path(),
       "[QTESS] metadata: root TrustRoot policy is longer than 259 characters (" +
           std::to_string(longPath.path().size()) + ")"},
      {"a missing file", Kind::kText, missing, "[QTESS] metadata: root " + missing + " cannot be read (error 2)"},
      {"a root Everyone may change", Kind::kText, writable,
       "[QTESS] metadata: root " + writable + " is writable by Everyone"},
      {"a root in a folder Everyone may change", Kind::kText, inOpenFolder,
       "[QTESS] metadata: root " + inOpenFolder + " is in " + trust_.Join("open") + ", which is writable by Everyone"},
      {"a REG_DWORD value", Kind::kNumber, "", "[QTESS] metadata: root TrustRoot policy is not a REG_SZ value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    RemoveTrustRoot();
    if (c.kind == Kind::kText) SetTrustRoot(c.value);
    if (c.kind == Kind::kNumber) {
      const DWORD one = 1;
      ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_LOCAL_MACHINE, tess::kPolicyKeyPath, tess::kTrustRootPolicy,
                                               REG_DWORD, &one, sizeof one));
    }
    const DownloadRun run = Run();
    EXPECT_EQ(0, run.result) << Lines(run);
    EXPECT_TRUE(HasLine(run, c.wantLine)) << Lines(run);
    EXPECT_FALSE(HasLine(run, engine_test::kNoTrustedRootLine)) << Lines(run);
    EXPECT_EQ(tess::engine::kNotAuthenticatedMessage.builtIn, BoxTexts(run));
    EXPECT_EQ("application 1", App());
    EXPECT_EQ((std::vector<std::string>{"app.exe", "metadata"}), tess_test::FolderNames(install_.path()));
  }

  // The usable root again: the newer suite is installed.
  SetTrustRoot(rootPath);
  const DownloadRun run = Run();
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_TRUE(HasLine(run, Verified(1, 2))) << Lines(run);
  EXPECT_EQ("application 2", App());
}

TEST_F(SignedTrustTest, ANewTrustRootStartsTheChainAgainAndAnOldOneThisInstallTrustedDoesNot) {
  SigningKey first;
  SigningKey second;
  SigningKey third;
  const std::string root1 = RootFile("root1.json", signed_test::SignedRoot(1, first));
  // After the first key is lost: a new chain on a new key, never signed by the old one.
  const std::string root2 = RootFile("root2.json", signed_test::SignedRoot(2, second));
  // Another new chain that starts at version 1 again.
  const std::string other1 = RootFile("other1.json", signed_test::SignedRoot(1, third));

  SetTrustRoot(root1);
  Publish("application 1", first, 1);
  {
    const DownloadRun run = Run();
    ASSERT_EQ(1, run.result) << Lines(run);
    ASSERT_EQ("application 1", App());
  }

  const struct {
    const char* row;
    const SigningKey* serverKey;  // what the server's metadata is signed by
    int version;                  // of the server's timestamp, snapshot and targets
    const char* serverApp;        // the app.exe it serves
    std::string trustRoot;
    std::string wantAnchorLine;   // "" when the chain goes on from the stored root
    int wantRoot;                 // the verified root's version; 0: refused
    std::string wantApp;
  } cases[] = {
      {"the server moved to a new key; the old TrustRoot stays", &second, 2, "application 2", root1, "", 0,
       "application 1"},
      {"the administrator's new root, newer than the stored one", &second, 2, "application 2", root2,
       "[QTESS] trusted root " + root2 + " (version 2) is newer than the stored root (version 1): trust starts again "
       "from it",
       2, "application 2"},
      {"the first root again: this install trusted it before", &second, 3, "application 3", root1, "", 2,
       "application 3"},
      {"an older version this install never trusted", &third, 4, "application 4", other1,
       "[QTESS] trusted root " + other1 + " (version 1) is not in the chain of the stored root (version 2): trust "
       "starts again from it",
       1, "application 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Publish(c.serverApp, *c.serverKey, c.version);
    SetTrustRoot(c.trustRoot);
    const DownloadRun run = Run();
    EXPECT_EQ(c.wantRoot ? 1 : 0, run.result) << Lines(run);
    if (c.wantAnchorLine.empty()) {
      EXPECT_FALSE(HasLineStarting(run, "[QTESS] trusted root ")) << Lines(run);
    } else {
      EXPECT_TRUE(HasLine(run, c.wantAnchorLine)) << Lines(run);
    }
    if (c.wantRoot) {
      EXPECT_TRUE(HasLine(run, Verified(c.wantRoot, c.version))) << Lines(run);
    } else {
      EXPECT_EQ(tess::engine::kNotAuthenticatedMessage.builtIn, BoxTexts(run));
    }
    EXPECT_EQ(c.wantApp, App());
  }
}

}  // namespace
