// tuftool as an administrator runs it: init, refresh and download against a
// repository served over HTTP on 127.0.0.1, its exit code, its line on
// standard error, the metadata folder and the target folder.
//
// The same cases run against this build's tuftool and, when
// TESS_TUFTOOL_EXE names one, against the Windows build's tuftool.exe, started
// through TESS_TUFTOOL_RUNNER (scripts/wine-run). The repositories are signed
// with ECDSA P-256 keys, which both builds verify.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "http_server.h"
#include "metadata.h"
#include "test_repository.h"

extern char** environ;

namespace tess::tuf {
namespace {

namespace fs = std::filesystem;
using testing::TestRepository;

struct ToolRun {
  int exit_code = -1;
  std::string error;  // standard error
};

// The tool that runs: its command (the runner first, when there is one) and
// whether it is a Windows program.
struct ToolUnderTest {
  std::vector<std::string> command;
  bool windows = false;
};

const ToolUnderTest& Under() {
  static const ToolUnderTest tool = [] {
    ToolUnderTest t;
    const char* exe = std::getenv("TESS_TUFTOOL_EXE");
    if (exe && *exe) {
      const char* runner = std::getenv("TESS_TUFTOOL_RUNNER");
      if (runner && *runner) t.command.push_back(runner);
      t.command.push_back(exe);
      t.windows = true;
    } else {
      t.command.push_back(TUFTOOL_PATH);
    }
    return t;
  }();
  return tool;
}

// A local path as the tool names it: Wine shows the Linux root as drive Z:.
std::string ToolPath(const fs::path& path) {
  if (!Under().windows) return path.string();
  std::string windows = "Z:" + path.string();
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TuftoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("tuftool-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "metadata");
    fs::create_directories(folder / "targets");
    ASSERT_TRUE(server.ok()) << server.error();
    Serve();
    std::ofstream(folder / "root.json", std::ios::binary) << repo.RootFile(1);
    const ToolRun init = Tool({"init", ToolPath(folder / "root.json")});
    ASSERT_EQ(0, init.exit_code) << init.error;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Serves what the repository published, and target contents (which a test
  // may change without publishing).
  void Serve() {
    std::lock_guard<std::mutex> lock(mutex);
    served = {};
    for (const auto& [name, bytes] : repo.files) served["/metadata/" + name] = bytes;
    for (const auto& [role, contents] : repo.target_contents) {
      for (const auto& [path, content] : contents) {
        std::string name = path;
        if (repo.consistent_snapshot) {
          const auto slash = path.rfind('/');
          const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
          name = path.substr(0, base) + Sha256Hex(content, testing::Crypto()) + "." + path.substr(base);
        }
        served["/targets/" + name] = content;
      }
    }
    server.SetFallback([this](const tess_http::Request& request) {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = served.find(request.path);
      return it == served.end() ? tess_http::Response::Status(404) : tess_http::Response::Ok(it->second);
    });
  }

  // Runs the tool with the test's metadata folder and, but for init, the
  // server's metadata (or `metadata_url`).
  ToolRun Tool(std::vector<std::string> args, std::string metadata_url = "") {
    std::vector<std::string> all = Under().command;
    all.insert(all.end(), {"--metadata-dir", ToolPath(folder / "metadata")});
    if (args.empty() || args[0] != "init") {
      if (metadata_url.empty()) metadata_url = server.base_url() + "/metadata";
      all.insert(all.end(), {"--metadata-url", metadata_url});
    }
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string error_file = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // A Windows program ends its lines with CR LF.
    for (char c : ReadFile(error_file)) {
      if (c != '\r') run.error += c;
    }
    return run;
  }

  ToolRun Download(const std::string& target) {
    return Tool({"--target-name", target, "--target-base-url", server.base_url() + "/targets", "--target-dir",
                 ToolPath(folder / "targets"), "download"});
  }

  TestRepository repo{KeyKind::kEcdsaP256};
  tess_http::HttpServer server;
  std::mutex mutex;
  std::map<std::string, std::string> served;
  fs::path folder;
};

TEST_F(TuftoolTest, RefreshKeepsMetadataUnderUnversionedNames) {
  const ToolRun run = Tool({"refresh"});
  EXPECT_EQ(0, run.exit_code) << run.error;
  for (const char* name : {"root", "timestamp", "snapshot", "targets"}) {
    EXPECT_TRUE(fs::exists(folder / "metadata" / (std::string(name) + ".json"))) << name;
  }
  EXPECT_EQ(repo.files["timestamp.json"], ReadFile(folder / "metadata" / "timestamp.json"));
}

TEST_F(TuftoolTest, DownloadsAVouchedTargetOnceAndRefusesAChangedOne) {
  ToolRun run = Download("pkg/Tsrenew.nq");
  ASSERT_EQ(0, run.exit_code) << run.error;
  const fs::path kept = folder / "targets" / "pkg%2FTsrenew.nq";
  EXPECT_EQ("updater package", ReadFile(kept));
  // Already there with the listed hash: not fetched again.
  run = Download("pkg/Tsrenew.nq");
  EXPECT_EQ(0, run.exit_code) << run.error;
  EXPECT_EQ(1u, server.RequestCount("/targets/pkg/Tsrenew.nq"));

  // The server's copy changed without new metadata, and the kept copy lost.
  fs::remove(kept);
  {
    std::lock_guard<std::mutex> lock(mutex);
    served["/targets/pkg/Tsrenew.nq"] = "updater packagX";
  }
  run = Download("pkg/Tsrenew.nq");
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("pkg/Tsrenew.nq: not vouched for (has another SHA-256 than listed)\n", run.error);
  EXPECT_FALSE(fs::exists(kept));

  run = Download("pkg/unlisted.nq");
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("pkg/unlisted.nq: not vouched for (no role lists it)\n", run.error);
}

TEST_F(TuftoolTest, ConsistentSnapshotsFetchVersionedMetadataAndHashedTargets) {
  repo.consistent_snapshot = true;
  repo.PublishRoot();
  repo.PublishAll();
  Serve();
  const ToolRun run = Download("pkg/Tsrenew.nq");
  ASSERT_EQ(0, run.exit_code) << run.error;
  EXPECT_EQ("updater package", ReadFile(folder / "targets" / "pkg%2FTsrenew.nq"));
  EXPECT_EQ(1u, server.RequestCount("/metadata/2.snapshot.json"));
  EXPECT_EQ(1u, server.RequestCount("/targets/pkg/" + Sha256Hex("updater package", testing::Crypto()) +
                                    ".Tsrenew.nq"));
  EXPECT_EQ(repo.RootFile(2), ReadFile(folder / "metadata" / "root.json"));
}

TEST_F(TuftoolTest, RefusalsExitWithOneAndTheReason) {
  ASSERT_EQ(0, Tool({"refresh"}).exit_code);
  const std::string old_timestamp = repo.files["timestamp.json"];
  repo.PublishAll();
  Serve();
  ASSERT_EQ(0, Tool({"refresh"}).exit_code);

  {
    std::lock_guard<std::mutex> lock(mutex);
    served["/metadata/timestamp.json"] = old_timestamp;
  }
  ToolRun run = Tool({"refresh"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("metadata: timestamp version 1 is older than the trusted version 2\n", run.error);

  EXPECT_EQ(1, Tool({"refresh", "extra"}).exit_code);
  EXPECT_EQ(1, Tool({"download"}).exit_code);
  for (const char* timeout : {"0", "x", "3601", "-1", ""}) {
    SCOPED_TRACE(timeout);
    run = Tool({"--timeout", timeout, "refresh"});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(0u, run.error.find("usage: tuftool")) << run.error;
  }
  // Help and version answer on standard output, whatever else is given.
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    run = Tool({flag});
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ("", run.error);
  }
}

// A file longer than its bound is refused whether the server announces its
// length or sends on without one; the kept files stay as they were.
TEST_F(TuftoolTest, OverLongFilesAreRefused) {
  ASSERT_EQ(0, Tool({"refresh"}).exit_code);
  const std::string kept_timestamp = ReadFile(folder / "metadata" / "timestamp.json");
  const std::vector<std::string> download = {"--target-name", "pkg/Tsrenew.nq", "--target-base-url",
                                             server.base_url() + "/targets", "--target-dir",
                                             ToolPath(folder / "targets"), "download"};
  const struct {
    const char* name;
    std::string path;
    tess_http::Response response;
    std::vector<std::string> args;
    std::string want_error;
  } cases[] = {
      {"timestamp with a Content-Length over the bound", "/metadata/timestamp.json",
       tess_http::Response::Ok(std::string(16385, ' ')), {"refresh"},
       "metadata: timestamp timestamp.json is longer than 16384 bytes\n"},
      {"timestamp without a length, never ending", "/metadata/timestamp.json",
       tess_http::Response::Ok("").Endless(4096), {"refresh"},
       "metadata: timestamp timestamp.json is longer than 16384 bytes\n"},
      {"target longer than listed", "/targets/pkg/Tsrenew.nq", tess_http::Response::Ok("updater package!"), download,
       "pkg/Tsrenew.nq: not vouched for (is longer than the 15 bytes listed)\n"},
      {"target longer than listed, never ending", "/targets/pkg/Tsrenew.nq",
       tess_http::Response::Ok("").Endless(7), download,
       "pkg/Tsrenew.nq: not vouched for (is longer than the 15 bytes listed)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Clear();
    server.Allow(c.path, c.response);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(c.want_error, run.error);
    EXPECT_EQ(kept_timestamp, ReadFile(folder / "metadata" / "timestamp.json"));
    EXPECT_FALSE(fs::exists(folder / "targets" / "pkg%2FTsrenew.nq"));
  }
}

// Target paths that Windows would take for a device or cut short are kept
// under names it keeps as they are, in both builds.
TEST_F(TuftoolTest, TargetsAreKeptUnderNamesWindowsKeepsAsTheyAre) {
  const struct {
    std::string path;
    std::string kept_as;
  } cases[] = {
      {"con", "%63on"},
      {"Aux.txt", "%41ux.txt"},
      {"COM1.log", "%43OM1.log"},
      {"lpt9", "%6Cpt9"},
      {"trailing.", "trailing%2E"},
      {"console", "console"},
      {"com10", "com10"},
      {"pkg/nul", "pkg%2Fnul"},
  };
  for (const auto& c : cases) repo.target_contents["targets"][c.path] = "content of " + c.path;
  repo.PublishAll();
  Serve();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolRun run = Download(c.path);
    EXPECT_EQ(0, run.exit_code) << run.error;
    EXPECT_EQ("content of " + c.path, ReadFile(folder / "targets" / c.kept_as));
  }
  // Nothing else written (no "trailing" for "trailing.").
  std::set<std::string> want, kept;
  for (const auto& c : cases) want.insert(c.kept_as);
  for (const auto& entry : fs::directory_iterator(folder / "targets")) kept.insert(entry.path().filename().string());
  EXPECT_EQ(want, kept);
}

// What went wrong in a transfer is said the same way by both builds' HTTP
// clients; nothing is kept.
TEST_F(TuftoolTest, TransferFailuresAreNamed) {
  ASSERT_EQ(0, Tool({"refresh"}).exit_code);
  const std::string target_url = server.base_url() + "/targets/pkg/Tsrenew.nq";
  const struct {
    const char* name;
    tess_http::Response response;
    std::string want_error;
  } cases[] = {
      {"404", tess_http::Response::Status(404), "pkg/Tsrenew.nq: " + target_url + " is not on the server\n"},
      {"500", tess_http::Response::Status(500),
       "pkg/Tsrenew.nq: " + target_url + " could not be fetched: the server answered 500\n"},
      {"cut short", tess_http::Response::Ok("updater package").Truncated(5),
       "pkg/Tsrenew.nq: " + target_url + " could not be fetched: the answer ended after 5 of 15 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Clear();
    server.Allow("/targets/pkg/Tsrenew.nq", c.response);
    const ToolRun run = Download("pkg/Tsrenew.nq");
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(c.want_error, run.error);
    EXPECT_FALSE(fs::exists(folder / "targets" / "pkg%2FTsrenew.nq"));
  }

  // No server on the port any more.
  std::string closed_url;
  {
    tess_http::HttpServer gone;
    ASSERT_TRUE(gone.ok()) << gone.error();
    closed_url = gone.base_url();
  }
  const ToolRun run = Tool({"refresh"}, closed_url + "/metadata");
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("metadata: root 2.root.json could not be fetched: no connection to " + closed_url.substr(7) + "\n",
            run.error);
}

// A server that stops sending, before the answer or within its body, is left
// after the transfer's timeout (--timeout; 30 seconds unless given), with
// that reason.
TEST_F(TuftoolTest, AServerThatStopsIsLeftAfterTheTimeout) {
  const struct {
    const char* name;
    tess_http::Response response;
  } cases[] = {
      {"no answer", tess_http::Response::Ok("").NeverAnswer()},
      {"the body stops after 5 bytes", tess_http::Response::Ok("a root of sorts").Slow(5, 45000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Clear();
    server.Allow("/metadata/2.root.json", c.response);
    const auto started = std::chrono::steady_clock::now();
    const ToolRun run = Tool({"--timeout", "3", "refresh"});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("metadata: root 2.root.json could not be fetched: the server did not answer in time\n", run.error);
    EXPECT_GE(waited, std::chrono::milliseconds(2500));
    EXPECT_LT(waited, std::chrono::seconds(20));
  }
}

// Ed25519, the key type most published repositories sign with, verifies in
// both builds (the Windows one beside CNG, which has none): a repository
// signed with Ed25519 keys is taken and its target fetched; a signature
// changed in one bit is refused.
TEST_F(TuftoolTest, AnEd25519RepositoryIsVerified) {
  repo = TestRepository(KeyKind::kEd25519);
  Serve();
  std::ofstream(folder / "ed25519-root.json", std::ios::binary) << repo.RootFile(1);
  ToolRun run = Tool({"init", ToolPath(folder / "ed25519-root.json")});
  ASSERT_EQ(0, run.exit_code) << run.error;
  run = Download("pkg/Tsrenew.nq");
  ASSERT_EQ(0, run.exit_code) << run.error;
  EXPECT_EQ("updater package", ReadFile(folder / "targets" / "pkg%2FTsrenew.nq"));

  repo.PublishAll();
  std::string forged = repo.files["timestamp.json"];
  const std::size_t sig = forged.find("\"sig\":\"") + 7;
  forged[sig] = forged[sig] == '0' ? '1' : '0';
  repo.files["timestamp.json"] = forged;
  Serve();
  run = Tool({"refresh"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("metadata: timestamp has 0 good signatures of the 1 needed\n", run.error);
  EXPECT_NE(forged, ReadFile(folder / "metadata" / "timestamp.json"));
}

// Delegated roles are kept beside the top-level ones under names that no
// other role shares where case is ignored (as Windows, and Wine, ignore it):
// "Team" and "team" keep a file each, and a delegation named like a
// top-level role in any case ("Root") is refused before anything is kept.
TEST_F(TuftoolTest, EachRoleKeepsAFileOfItsOwnWhereCaseIsIgnored) {
  for (const char* role : {"Team", "team"}) {
    repo.roles[role].keys = {testing::NewKey(KeyKind::kEcdsaP256)};
    repo.delegations["targets"].push_back({role, false, std::vector<std::string>{std::string(role) + "/*"}, std::nullopt});
    repo.target_contents[role] = {{std::string(role) + "/x", std::string("from ") + role}};
  }
  repo.PublishAll();
  Serve();
  for (const char* path : {"Team/x", "team/x", "Team/x"}) {
    const ToolRun run = Download(path);
    EXPECT_EQ(0, run.exit_code) << path << ": " << run.error;
  }
  EXPECT_EQ(1u, server.RequestCount("/metadata/Team.json"));
  EXPECT_EQ(1u, server.RequestCount("/metadata/team.json"));
  std::set<std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder / "metadata")) kept.insert(entry.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"root.json", "timestamp.json", "snapshot.json", "targets.json", "%54eam.json",
                                   "team.json"}),
            kept);
  EXPECT_EQ(repo.files["Team.json"], ReadFile(folder / "metadata" / "%54eam.json"));

  const std::string kept_targets = ReadFile(folder / "metadata" / "targets.json");
  repo.roles["Root"].keys = {testing::NewKey(KeyKind::kEcdsaP256)};
  repo.delegations["targets"].push_back({"Root", false, std::vector<std::string>{"*"}, std::nullopt});
  repo.PublishAll();
  Serve();
  const ToolRun run = Tool({"refresh"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("metadata: targets signed.delegations.roles.Root takes the name of a top-level role\n", run.error);
  EXPECT_EQ(repo.RootFile(1), ReadFile(folder / "metadata" / "root.json"));
  EXPECT_EQ(kept_targets, ReadFile(folder / "metadata" / "targets.json"));
}

// A target is checked against every hash listed that the tool computes
// (SHA-256, SHA-512); one listed with neither is not taken.
TEST_F(TuftoolTest, TargetsListedWithSha512AreCheckedWithIt) {
  const struct {
    const char* row;
    std::vector<std::string> algorithms;
    std::string served;
    std::string error;  // "" when downloaded
  } cases[] = {
      {"SHA-512 only", {"sha512"}, "updater package", ""},
      {"SHA-512 only, changed", {"sha512"}, "updater packagX",
       "pkg/Tsrenew.nq: not vouched for (has another SHA-512 than listed)\n"},
      {"both, changed", {"sha256", "sha512"}, "updater packagX",
       "pkg/Tsrenew.nq: not vouched for (has another SHA-256 than listed)\n"},
      {"an unknown algorithm only", {"blake2b-256"}, "updater package",
       "pkg/Tsrenew.nq: not vouched for (targets lists it with no hash this client computes (sha256, sha512))\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    fs::remove_all(folder / "targets");
    fs::create_directories(folder / "targets");
    repo.target_hash_algorithms = c.algorithms;
    repo.PublishAll();
    Serve();
    {
      std::lock_guard<std::mutex> lock(mutex);
      served["/targets/pkg/Tsrenew.nq"] = c.served;
    }
    const ToolRun run = Download("pkg/Tsrenew.nq");
    EXPECT_EQ(c.error.empty() ? 0 : 1, run.exit_code);
    EXPECT_EQ(c.error, run.error);
    EXPECT_EQ(c.error.empty(), fs::exists(folder / "targets" / "pkg%2FTsrenew.nq"));
  }
}

}  // namespace
}  // namespace tess::tuf
