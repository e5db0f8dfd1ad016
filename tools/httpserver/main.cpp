// httpserver: serves one folder over HTTP/1.1 on 127.0.0.1, with faults on
// chosen paths, for trying the system by hand and for the demo. The server is
// the one the Windows tests use (http_server.h).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "folder_responder.h"
#include "http_server.h"

namespace {

// Set by the signal handler and polled by the wait loop at the end of main; being atomic, the
// handler's store is seen by the main thread without a lock.
std::atomic<bool> g_stop{false};

// The handler only raises the flag; the stopping itself happens when main returns and the server's
// destructor runs.
extern "C" void OnSignal(int) { g_stop = true; }

const char kUsage[] =
    "usage: httpserver [--root DIR] [--port N] [--fault PATH=FAULT]... [--quiet]\n"
    "\n"
    "Serves the files of DIR (default: the current folder) on http://127.0.0.1:PORT\n"
    "until interrupted (Ctrl+C). The first line on standard output is the base URL,\n"
    "\"http://127.0.0.1:PORT\"; each request is logged on standard error. Files are\n"
    "served whole (200) or, for a \"Range: bytes=N-\" request, in part (206).\n"
    "\n"
    "  --root DIR         folder to serve; \"..\" and backslashes in requests are refused\n"
    "  --port N           port to listen on; 0 (default) picks a free one\n"
    "  --fault PATH=FAULT  answer requests for PATH (exact, query ignored) with a fault:\n"
    "                       404, 500, ...     that status\n"
    "                       503:retry-after:N that status with \"Retry-After: N\"\n"
    "                       redirect:URL      302 to URL\n"
    "                       truncate[:N]      announce the full length, send N bytes\n"
    "                                         (default: half), then close\n"
    "                       slow[:CHUNK:MS]   send CHUNK bytes every MS milliseconds\n"
    "                                         (default 256:100)\n"
    "                       trickle[:MS]      send one byte every MS milliseconds\n"
    "                                         (default 1000)\n"
    "                       reset[:N]         reset the connection (RST), before any\n"
    "                                         response, or after N bytes of the body\n"
    "                       never             take the request and never answer\n"
    "                       endless           send the file over and over, no length\n"
    "  --quiet            do not log requests\n"
    "  --help             show this text\n"
    "\n"
    "example: httpserver --root site --fault /PACK/tsman.ui=truncate:100\n";

// Every argument error goes through here and main returns the 2 at once, so the program ends
// before any server is started.
int Fail(const std::string& message) {
  std::fprintf(stderr, "httpserver: %s\n(see httpserver --help)\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = ".";
  unsigned long port = 0;
  bool quiet = false;
  std::vector<tess_httpserver::FaultRule> rules;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but is the last argument falls through to the "unknown or
    // incomplete option" branch; for example, "httpserver --port" fails.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--root" && has_value) {
      root = argv[++i];
    } else if (arg == "--port" && has_value) {
      const std::string v = argv[++i];
      char* end = nullptr;
      // Base 10 with the end check: "8080" passes, "80x" leaves end at 'x' and fails, and "" fails
      // through v.empty(). The 65535 limit keeps the later cast to uint16_t from losing bits.
      port = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || port > 65535) return Fail("bad port: " + v);
    } else if (arg == "--fault" && has_value) {
      tess_httpserver::FaultRule rule;
      std::string error;
      // The first rule that does not parse stops the program with the parser's own message.
      // Accepted rules keep their command-line order.
      if (!tess_httpserver::ParseFaultRule(argv[++i], &rule, &error)) return Fail(error);
      rules.push_back(rule);
    } else {
      return Fail("unknown or incomplete option: " + arg);
    }
  }
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();

  // Port 0 lets the system choose one. The constructor starts serving at once, so a request could
  // arrive before the log and fallback below are set.
  tess_http::HttpServer server(static_cast<std::uint16_t>(port));
  if (!server.ok()) return Fail(server.error());
  // The log callback runs on the server's threads, one per connection, so this lock keeps lines
  // from different connections from mixing on stderr.
  std::mutex log_mutex;
  if (!quiet)
    server.SetLog([&log_mutex](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mutex);
      std::fprintf(stderr, "%s\n", line.c_str());
    });
  // No entries are ever added, so every request reaches this fallback. root and rules are declared
  // before server, so server is destroyed first and its threads end before these captured locals
  // go away.
  server.SetFallback(
      [&root, &rules](const tess_http::Request& r) { return tess_httpserver::Respond(root, rules, r); });

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The base URL is the first line on stdout and is flushed at once, so a script reading the pipe
  // gets it while the server keeps running.
  std::printf("%s\n", server.base_url().c_str());
  std::fflush(stdout);
  if (!quiet) std::fprintf(stderr, "httpserver: serving %s (Ctrl+C to stop)\n", root.c_str());
  while (!g_stop) tess_net::SleepMs(100);
  // Reached at most about 100 ms after SIGINT or SIGTERM, since the loop above checks the flag at
  // that interval; returning destroys the server, which closes its connections.
  if (!quiet) std::fprintf(stderr, "httpserver: stopped\n");
  return 0;
}
