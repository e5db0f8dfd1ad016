// The httpserver program as people run it (Linux): options, the URL line,
// folder serving with faults by path, and stopping on SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "socket_core.h"

// Passed to posix_spawn so the server inherits this test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ProgramPath() { return fs::path(HTTPSERVER_PATH).string(); }

// A running httpserver with its stdout on a pipe.
class Server {
 public:
  // The server's stdout goes to the pipe's write end and its stderr to /dev/null. The child closes
  // the read end. argv[0] is the program path, followed by the given options. If pipe fails, the
  // object keeps pid_ -1 and out_ null, so ReadLine returns "".
  explicit Server(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), ProgramPath());
    std::vector<char*> argv;
    // &a[0] gives the writable char* that posix_spawn takes; the strings in args stay alive past
    // the call.
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that, once the server exits, reads reach end of file
    // instead of blocking.
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  // Kills and reaps only a server that Stop or Wait has not already reaped; both set pid_ to -1.
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  // Blocks until the server writes a line or closes stdout. It returns at most 511 characters
  // without the newline, or "" at end of file.
  std::string ReadLine() {
    char line[512] = {};
    if (!out_ || !fgets(line, sizeof(line), out_)) return "";
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Sends `signal` and returns the exit status (-1 when it did not exit normally).
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // For runs that exit on their own, such as option errors, without a signal.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// One GET on a fresh connection: status and body, or status 0 when the
// connection ended without a response.
struct Fetched {
  int status = 0;
  // Stays -1 when the header block has no Content-Length.
  long length = -1;
  std::string body;
  // Set when Receive fails, as when the server resets the connection.
  bool reset = false;
};

// Reads until the server closes, an error occurs, or 10 seconds pass with no data, then parses
// whatever arrived.
Fetched Fetch(std::uint16_t port, const std::string& path) {
  Fetched f;
  tess_net::Socket s = tess_net::ConnectLoopback(port);
  if (!tess_net::SendAll(s, "GET " + path + " HTTP/1.1\r\nConnection: close\r\n\r\n")) return f;
  std::string all;
  char buf[4096];
  for (;;) {
    if (tess_net::WaitReadable(s, 10000) != tess_net::Wait::kReady) break;
    long n = tess_net::Receive(s, buf, sizeof(buf));
    if (n < 0) f.reset = true;
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos) return f;
  // Offset 9 skips "HTTP/1.1 ": "HTTP/1.1 404 Not Found" gives 404.
  f.status = std::atoi(all.c_str() + 9);
  size_t cl = all.find("Content-Length: ");
  // 16 is the length of "Content-Length: ". A match in the body is ignored.
  if (cl != std::string::npos && cl < end) f.length = std::atol(all.c_str() + cl + 16);
  f.body = all.substr(end + 4);
  return f;
}

// Each case expects exit 0 for help and 2 for a usage error. Port 70000 exceeds 16 bits.
TEST(HttpServerProgram, HelpAndBadOptions) {
  const struct {
    std::vector<std::string> args;
    int want_exit;
  } cases[] = {
      {{"--help"}, 0},
      {{"--port", "70000"}, 2},
      {{"--port", "x"}, 2},
      {{"--fault", "/a=explode"}, 2},
      {{"--bogus"}, 2},
      {{"--root"}, 2},
  };
  for (const auto& c : cases) {
    Server server(c.args);
    EXPECT_EQ(c.want_exit, server.Wait()) << c.args[0];
  }
}

TEST(HttpServerProgram, ServesAFolderWithFaultsByPath) {
  // The process id keeps concurrent runs apart; remove_all clears a leftover folder.
  const fs::path root = fs::temp_directory_path() / ("tess-httpserver-cli-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "PACK");
  const std::string manifest(1000, 'm');
  std::ofstream(root / "PACK" / "tsman.ui", std::ios::binary) << manifest;
  std::ofstream(root / "engine.ui", std::ios::binary) << "engine";
  std::ofstream(root / "slow.ui", std::ios::binary) << "slowly";
  std::ofstream(root / "reset.ui", std::ios::binary) << "never";

  Server server({"--root", root.string(), "--quiet", "--fault", "/PACK/tsman.ui=truncate:100",
                 "--fault", "/engine.ui=500", "--fault", "/slow.ui=slow:2:10", "--fault",
                 "/reset.ui=reset"});
  const std::string url = server.ReadLine();
  ASSERT_EQ(0u, url.find("http://127.0.0.1:")) << url;
  const auto port = static_cast<std::uint16_t>(std::atoi(url.c_str() + 17));

  // A want_length of -2 skips the Content-Length check. The truncate case expects the header to
  // still claim 1000 bytes while only 100 arrive.
  const struct {
    const char* path;
    int want_status;
    long want_length;
    std::string want_body;
    bool want_reset;
  } cases[] = {
      {"/PACK/tsman.ui", 200, 1000, manifest.substr(0, 100), false},
      {"/engine.ui", 500, -2, "500 Internal Server Error\n", false},
      {"/slow.ui", 200, 6, "slowly", false},
      {"/reset.ui", 0, -1, "", true},
      {"/missing.ui", 404, -2, "404 Not Found\n", false},
      {"/../etc/passwd", 404, -2, "404 Not Found\n", false},
  };
  for (const auto& c : cases) {
    Fetched f = Fetch(port, c.path);
    EXPECT_EQ(c.want_status, f.status) << c.path;
    if (c.want_length != -2) {
      EXPECT_EQ(c.want_length, f.length) << c.path;
    }
    EXPECT_EQ(c.want_body, f.body) << c.path;
    EXPECT_EQ(c.want_reset, f.reset) << c.path;
  }
  EXPECT_EQ(0, server.Stop(SIGTERM));
  fs::remove_all(root);
}

TEST(HttpServerProgram, FixedPort) {
  // Take a free port, release it, and ask the program for it.
  std::uint16_t port = 0;
  {
    std::string error;
    // Port 0 lets the system pick a free port. The probe socket closes at the end of the block,
    // freeing the port for the server.
    tess_net::Socket probe = tess_net::ListenLoopback(0, &port, &error);
    ASSERT_TRUE(probe.valid()) << error;
  }
  Server server({"--port", std::to_string(port), "--quiet"});
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(port), server.ReadLine());
  // SIGINT, like SIGTERM, is expected to end the server with exit status 0.
  EXPECT_EQ(0, server.Stop(SIGINT));
}

}  // namespace
