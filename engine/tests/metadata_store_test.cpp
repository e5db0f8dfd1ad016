// The signed metadata that NqHTTPDownload keeps in "<install>\metadata",
// against a real HTTP server serving a tree signed with a key of Windows'
// own: a delegated role never lands in a top-level role's file, whatever its
// name's case, and no two delegated roles share a file; a verified file that
// cannot be saved refuses the update, its installed files untouched; the
// metadata's transfers are written in the install folder's work folder,
// never in the temporary folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug_capture.h"
#include "fixtures.h"
#include "metadata.h"
#include "scoped_handle.h"
#include "signed_tree.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;
using tess_http::HttpServer;
using tess_http::Response;
using signed_test::DelegatedFiles;
using update_test::DownloadRun;

constexpr char kText105[] = "This is not authenticated.You can not install [Tessarin Suite].";

std::string Lines(const DownloadRun& run) { return tess_test::JoinLines(run.lines); }

bool HasLine(const DownloadRun& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

bool HasLineWith(const DownloadRun& run, const std::string& start, const std::string& part) {
  return std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) {
    return line.rfind(start, 0) == 0 && line.find(part) != std::string::npos;
  });
}

std::string BoxTexts(const DownloadRun& run) {
  std::string texts;
  for (const auto& box : run.boxes) texts += (texts.empty() ? "" : " | ") + box.text;
  return texts;
}

// Every name created in a folder while the object watches it.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder)
      : folder_(folder),
        handle_(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
        event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    EXPECT_TRUE(handle_.valid()) << folder << ": error " << GetLastError();
    Ask();
  }

  // The names created since the watch began, in order; ends the watch.
  std::vector<std::string> Stop() {
    const std::string sentinel = "watch-ends.txt";
    EXPECT_TRUE(tess_test::WriteFileBytes(folder_ + "\\" + sentinel, "")) << folder_;
    std::vector<std::string> names;
    for (;;) {
      DWORD bytes = 0;
      if (!GetOverlappedResult(handle_.get(), &overlapped_, &bytes, TRUE)) {
        ADD_FAILURE() << "watching " << folder_ << " failed: error " << GetLastError();
        break;
      }
      if (bytes == 0) {
        names.push_back("(more changes than the watch could hold)");
      }
      bool ended = false;
      for (DWORD at = 0; bytes > 0;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
        char name[MAX_PATH] = {};
        WideCharToMultiByte(CP_ACP, 0, info->FileName, static_cast<int>(info->FileNameLength / sizeof(WCHAR)), name,
                            sizeof name - 1, nullptr, nullptr);
        if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
          if (name == sentinel) ended = true;
          else names.push_back(name);
        }
        if (!info->NextEntryOffset) break;
        at += info->NextEntryOffset;
      }
      if (ended) break;
      Ask();
    }
    DeleteFileA((folder_ + "\\" + sentinel).c_str());
    return names;
  }

 private:
  void Ask() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    EXPECT_TRUE(ReadDirectoryChangesW(handle_.get(), buffer_, sizeof buffer_, TRUE,
                                      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, nullptr,
                                      &overlapped_, nullptr))
        << folder_ << ": error " << GetLastError();
  }

  std::string folder_;
  tess::ScopedFile handle_;
  tess::ScopedHandle event_;
  OVERLAPPED overlapped_{};
  alignas(DWORD) BYTE buffer_[64 * 1024];
};

// The process's temporary folder (TMP and TEMP) is `folder` for the lifetime
// of the object.
class TemporaryFolderVariables {
 public:
  explicit TemporaryFolderVariables(const std::string& folder) {
    for (const char* name : {"TMP", "TEMP"}) {
      char value[MAX_PATH * 2] = {};
      const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
      saved_.push_back({name, length ? std::optional<std::string>(value) : std::nullopt});
      SetEnvironmentVariableA(name, folder.c_str());
    }
  }
  ~TemporaryFolderVariables() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class MetadataStoreTest : public ::testing::Test {
 protected:
  MetadataStoreTest() {
    info_.Reset({{"UrlEngine", server_.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
  }

  std::string Install(const std::string& name) const { return install_.Join(name); }
  std::string Stored(const std::string& name) const { return install_.Join("metadata\\" + name); }
  // Every file of the metadata folder with its bytes.
  std::vector<std::pair<std::string, std::string>> StoredFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : tess_test::FolderNames(install_.Join("metadata")))
      files.push_back({name, tess_test::ReadFileBytes(Stored(name))});
    return files;
  }
  // The server's one file "a.exe" holding `content`, and the next version
  // of its metadata.
  void Publish(signed_test::SignedTree& signer, const std::string& content,
               const std::vector<DelegatedFiles>& delegations = {}) {
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", content, "1", "-", "0");
    server_.tree().SetManifest(manifest);
    server_.tree().AddPackage("/PACK/a.ui", "a.exe", content);
    signer.Publish(server_.tree(), delegations);
  }

  // The root chain ends at the trusted root: the server has no next version.
  void ExpectNoNewRoot() {
    server_.http().Expect("/metadata/2.root.json", Response::Status(404), HttpServer::Times::kAtLeastOnce);
  }

  update_test::UpdateServer server_;
  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
  tess_test::TempDir install_{"metadata-store"};
};

TEST_F(MetadataStoreTest, DelegatedRolesKeepFilesOfTheirOwnWhateverTheirNames) {
  const struct {
    const char* row;
    std::vector<DelegatedFiles> delegations;  // each listing one package
    std::vector<std::string> wantStored;      // files in metadata\delegated; empty: the update is refused
  } cases[] = {
      {"Root", {{"Root", {"PACK/a.ui"}}}, {}},
      {"Timestamp", {{"Timestamp", {"PACK/a.ui"}}}, {}},
      {"TARGETS", {{"TARGETS", {"PACK/a.ui"}}}, {}},
      {"two names that differ in case", {{"Team", {"PACK/a.ui"}}, {"team", {"PACK/b.ui"}}},
       {"5465616d.json", "7465616d.json"}},
      {"device names", {{"con", {"PACK/a.ui"}}, {"LPT1", {"PACK/b.ui"}}}, {"4c505431.json", "636f6e.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("metadata-roles");
    info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "new alpha", "1", "-", "0");
    manifest.Add("b.ui", "b.exe", "new beta", "1", "-", "0");
    server.tree().SetManifest(manifest);
    server.tree().AddPackage("/PACK/a.ui", "a.exe", "new alpha");
    server.tree().AddPackage("/PACK/b.ui", "b.exe", "new beta");
    signed_test::SignedTree signer;
    signer.Publish(server.tree(), c.delegations);
    signed_test::TrustRootPolicy trust(signer.Root());
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("a.exe"), "old alpha"));
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("b.exe"), "old beta"));
    const bool refused = c.wantStored.empty();
    server.http().Expect("/metadata/2.root.json", Response::Status(404), HttpServer::Times::kAtLeastOnce);
    for (const char* file : {"timestamp.json", "snapshot.json", "targets.json"}) signer.Expect(server.http(), file);
    // A name that takes a top-level role's may be refused when the targets
    // role is read, or when the role's own file is to be kept: either way
    // nothing of it is placed.
    const auto times = refused ? HttpServer::Times::kAnyNumber : HttpServer::Times::kOnce;
    for (const auto& delegation : c.delegations)
      signer.Expect(server.http(), signed_test::SignedTree::FileOf(delegation.role), times);
    for (const char* package : {"/PACK/tsman.ui", "/PACK/a.ui", "/PACK/b.ui"})
      server.tree().Expect(server.http(), package, refused ? HttpServer::Times::kAnyNumber : HttpServer::Times::kOnce);

    const DownloadRun run = update_test::RunDownload(server.url(), install.path());
    server.http().VerifyRequests();
    // The trusted root and timestamp are the ones the client accepted.
    EXPECT_EQ(signer.Root(), tess_test::ReadFileBytes(install.Join("metadata\\root.json")));
    EXPECT_EQ(signer.File("timestamp.json"), tess_test::ReadFileBytes(install.Join("metadata\\timestamp.json")));
    if (refused) {
      // The targets role that delegates to it is refused as it is read, so
      // it is not kept either.
      EXPECT_EQ(0, run.result) << Lines(run);
      EXPECT_TRUE(HasLineWith(run, "[QTESS] metadata: ", "takes the name of a top-level role")) << Lines(run);
      EXPECT_EQ(kText105, BoxTexts(run)) << Lines(run);
      EXPECT_EQ("old alpha", tess_test::ReadFileBytes(install.Join("a.exe")));
      EXPECT_EQ("old beta", tess_test::ReadFileBytes(install.Join("b.exe")));
      EXPECT_EQ((std::vector<std::string>{"a.exe", "b.exe", "metadata"}), tess_test::FolderNames(install.path()));
      EXPECT_EQ((std::vector<std::string>{"root.json", "roots", "snapshot.json", "timestamp.json"}),
                tess_test::FolderNames(install.Join("metadata")));
    } else {
      EXPECT_EQ(signer.File("targets.json"), tess_test::ReadFileBytes(install.Join("metadata\\targets.json")));
      EXPECT_EQ(1, run.result) << Lines(run);
      EXPECT_EQ("TRUE", run.update) << Lines(run);
      EXPECT_EQ("", BoxTexts(run)) << Lines(run);
      EXPECT_EQ("new alpha", tess_test::ReadFileBytes(install.Join("a.exe")));
      EXPECT_EQ("new beta", tess_test::ReadFileBytes(install.Join("b.exe")));
      EXPECT_EQ(c.wantStored, tess_test::FolderNames(install.Join("metadata\\delegated")));
      for (const auto& delegation : c.delegations) {
        const std::string hex = tess::tuf::ToHex(delegation.role);
        EXPECT_EQ(signer.File(signed_test::SignedTree::FileOf(delegation.role)),
                  tess_test::ReadFileBytes(install.Join("metadata\\delegated\\" + hex + ".json")))
            << delegation.role;
      }
    }
  }
}

TEST_F(MetadataStoreTest, AStoredFileHeldOpenRefusesTheUpdateAndChangesNothing) {
  signed_test::SignedTree signer;
  Publish(signer, "alpha 1");
  signed_test::TrustRootPolicy trust(signer.Root());
  ExpectNoNewRoot();
  for (const char* file : {"timestamp.json", "snapshot.json", "targets.json"}) signer.Expect(server_.http(), file);
  server_.tree().ExpectAll(server_.http());
  const DownloadRun first = update_test::RunDownload(server_.url(), install_.path());
  ASSERT_EQ(1, first.result) << Lines(first);
  ASSERT_EQ("alpha 1", tess_test::ReadFileBytes(Install("a.exe")));
  server_.http().VerifyRequests();

  const struct {
    const char* row;
    const char* held;  // in the metadata folder
    const char* wantLine;
    bool timestampKept;  // the new timestamp, verified and saved before the held file's turn
  } cases[] = {
      {"timestamp", "timestamp.json",
       "[QTESS] metadata: timestamp cannot be saved (access is denied, error 5)", false},
      {"snapshot", "snapshot.json",
       "[QTESS] metadata: snapshot cannot be saved (access is denied, error 5)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // A new version of the file on the server, and of every role.
    Publish(signer, std::string("alpha ") + c.row);
    server_.http().Clear();
    ExpectNoNewRoot();
    signer.Expect(server_.http(), "timestamp.json");
    if (c.timestampKept) signer.Expect(server_.http(), "snapshot.json");
    auto want = StoredFiles();
    for (auto& [name, bytes] : want)
      if (name == "timestamp.json" && c.timestampKept) bytes = signer.File("timestamp.json");
    {
      // Read, and shared with no one.
      tess::ScopedFile held(
          CreateFileA(Stored(c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(held.valid()) << GetLastError();
      const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
      EXPECT_EQ(0, run.result) << Lines(run);
      // Failed metadata ends the call before "Update" is written.
      EXPECT_EQ("(none)", run.update) << Lines(run);
      EXPECT_TRUE(HasLine(run, c.wantLine)) << Lines(run);
      EXPECT_EQ(update_test::kText107, BoxTexts(run)) << Lines(run);
    }
    server_.http().VerifyRequests();
    // Nothing installed, nothing kept past the held file, no file beside the old.
    EXPECT_EQ("alpha 1", tess_test::ReadFileBytes(Install("a.exe")));
    EXPECT_EQ((std::vector<std::string>{"a.exe", "metadata"}), tess_test::FolderNames(install_.path()));
    EXPECT_EQ(want, StoredFiles());
  }
}

TEST_F(MetadataStoreTest, MetadataTransfersNeverWriteTheTemporaryFolder) {
  signed_test::SignedTree signer;
  Publish(signer, "alpha", {{"team", {"PACK/a.ui"}}});
  signed_test::TrustRootPolicy trust(signer.Root());
  ExpectNoNewRoot();
  for (const char* file : {"timestamp.json", "snapshot.json", "targets.json", "team.json"})
    signer.Expect(server_.http(), file);
  server_.tree().ExpectAll(server_.http());
  tess_test::TempDir temporary("watched-temp");
  TemporaryFolderVariables variables(temporary.path());
  FolderWatch watch(temporary.path());

  const DownloadRun run = update_test::RunDownload(server_.url(), install_.path());
  const std::vector<std::string> created = watch.Stop();
  EXPECT_EQ(1, run.result) << Lines(run);
  EXPECT_TRUE(HasLine(run, "[QTESS] verified metadata: root 1, timestamp 1, snapshot 1, targets 1")) << Lines(run);
  EXPECT_EQ("alpha", tess_test::ReadFileBytes(Install("a.exe")));
  server_.http().VerifyRequests();
  EXPECT_EQ(std::vector<std::string>(), created);
  EXPECT_EQ(std::vector<std::string>(), tess_test::FolderNames(temporary.path()));
  // The work folder is gone with every transfer in it.
  EXPECT_EQ((std::vector<std::string>{"a.exe", "metadata"}), tess_test::FolderNames(install_.path()));
}

}  // namespace
