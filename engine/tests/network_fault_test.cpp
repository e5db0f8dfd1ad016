// An update through NqHTTPDownload over a network that misbehaves: servers
// that never answer or never accept, trickle, send without end or more than
// a package may hold, redirect elsewhere, fail once and then serve, break a
// large package in the middle, or are down while a mirror serves. Each row
// checks the outcome, the debug lines and the installed file; none waits
// longer than the short policies allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "socket_core.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;
using engine_test::PolicyDword;
using tess_http::HttpServer;
using tess_http::Response;
using update_test::DownloadRun;

// `size` bytes that no compressor shrinks, so that the package is as large.
std::string Incompressible(size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(NetworkFaultTest, EachFaultEndsWithinItsLimitsAndOnlyVerifiedFilesArePlaced) {
  // Short limits: nothing for a second is a stall, three seconds (plus the
  // time at 16 KiB/s) the whole transfer's deadline, one retry.
  PolicyDword stall("TransferStallSeconds", 1);
  PolicyDword deadline("TransferDeadlineSeconds", 3);
  PolicyDword retries("TransferRetries", 1);
  engine_test::UninstallEntryCleanup uninstall;
  InfoRecord info;

  const std::string small = Incompressible(4000);
  const std::string large = Incompressible(1536 * 1024);
  // A listener whose connections are never accepted.
  ASSERT_TRUE(tess_net::StartNetworking());
  std::uint16_t silentPort = 0;
  std::string listenError;
  tess_net::Socket silent = tess_net::ListenLoopback(0, &silentPort, &listenError);
  ASSERT_TRUE(silent.valid()) << listenError;
  const std::string silentBase = "http://127.0.0.1:" + std::to_string(silentPort);
  const std::string closedBase = "http://127.0.0.1:9";

  struct Servers {
    HttpServer primary;
    HttpServer mirror;
    std::string package;  // the good package of a.bin
  };
  enum class Primary { kServes, kNeverAccepts, kClosed };
  const struct {
    const char* row;
    bool large;
    Primary primary;
    bool mirror;  // the second server is the update server's mirror
    std::function<void(Servers&)> serve;
    int wantResult;
    bool wantNewFile;
    std::vector<std::string> wantLines;  // "%P" the primary's base, "%M" the mirror's
  } cases[] = {
      {"accepts and never answers", false, Primary::kServes, false,
       [](Servers& s) { s.primary.Expect("/PACK/a.ui", Response::Ok(s.package).NeverAnswer(), HttpServer::Times::kAtLeastOnce); },
       0, false, {"[QTESS] FetchUrl failed: %P/PACK/a.ui (stalled)"}},
      {"never accepts", false, Primary::kNeverAccepts, false, [](Servers&) {}, 0, false,
       {"[QTESS] FetchUrl failed: %P/PACK/tsman.ui (stalled)"}},
      {"trickles under the stall limit", false, Primary::kServes, false,
       [](Servers& s) { s.primary.Expect("/PACK/a.ui", Response::Ok(s.package).Trickle(300), HttpServer::Times::kAtLeastOnce); },
       0, false, {"[QTESS] FetchUrl failed: %P/PACK/a.ui (past the deadline)"}},
      {"endless body", false, Primary::kServes, false,
       [](Servers& s) { s.primary.Expect("/PACK/a.ui", Response::Ok(s.package).Endless()); }, 0, false, {}},
      {"a package past its line's bound", false, Primary::kServes, false,
       [](Servers& s) {
         s.primary.Expect("/PACK/a.ui", Response::Ok(tess_test::MakePackage("a.bin", Incompressible(40000))));
       },
       0, false, {}},
      {"redirect to an untrusted host", false, Primary::kServes, false,
       [](Servers& s) {
         s.primary.Expect("/PACK/a.ui", Response::Redirect(302, s.mirror.base_url() + "/PACK/a.ui"));
         s.mirror.Allow("/PACK/a.ui", Response::Ok(s.package));
       },
       0, false, {"[QTESS] FetchUrl failed: %P/PACK/a.ui (redirect to an untrusted address)"}},
      {"503, then the package", false, Primary::kServes, false,
       [](Servers& s) {
         s.primary.Expect("/PACK/a.ui", Response::Status(503));
         s.primary.Expect("/PACK/a.ui", Response::Ok(s.package));
       },
       1, true, {"[QTESS] retry 1 of 1 in 1 s: %P/PACK/a.ui (HTTP 503)"}},
      {"reset at 60% of a large package, then resumed", true, Primary::kServes, false,
       [](Servers& s) {
         s.primary.Expect("/PACK/a.ui", Response::Ok(s.package).AcceptRanges().ResetAfter(s.package.size() * 6 / 10));
         s.primary.Expect("/PACK/a.ui", Response::Ok(s.package).AcceptRanges());
       },
       1, true, {"[QTESS] retry 1 of 1 in 1 s: %P/PACK/a.ui (stalled)"}},
      {"primary refused, the mirror serves", false, Primary::kClosed, true, [](Servers&) {}, 1, true,
       {"[QTESS] fetched /PACK/tsman.ui from %M", "[QTESS] fetched /PACK/a.ui from %M"}},
      {"primary and mirror down", false, Primary::kClosed, true,
       [](Servers& s) { s.mirror.Expect("/PACK/tsman.ui", Response::Status(503), HttpServer::Times::kAtLeastOnce); },
       0, false, {"[QTESS] FetchUrl failed: %M/PACK/tsman.ui (HTTP 503)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Servers s;
    ASSERT_TRUE(s.primary.ok() && s.mirror.ok());
    const std::string content = c.large ? large : small;
    s.package = tess_test::MakePackage("a.bin", content);
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.bin", content, "1", "-", "0");
    tess_test::ServerTree tree;
    tree.AddPackage("/PACK/a.ui", "a.bin", content);
    tree.SetManifest(manifest);

    std::string primaryBase = s.primary.base_url();
    if (c.primary == Primary::kNeverAccepts) primaryBase = silentBase;
    if (c.primary == Primary::kClosed) primaryBase = closedBase;
    // The manifest comes from the primary when it serves, else from the mirror.
    HttpServer& serving = c.primary == Primary::kServes ? s.primary : s.mirror;
    if (c.primary == Primary::kServes || c.wantResult == 1) tree.Expect(serving, "/PACK/tsman.ui");
    if (c.primary != Primary::kServes && c.wantResult == 1) tree.Expect(serving, "/PACK/a.ui");
    c.serve(s);
    std::vector<std::string> mirrors;
    if (c.mirror) mirrors.push_back(s.mirror.base_url());
    // A mirror must pass the same trust check as the server it stands in for.
    engine_test::TrustedServerPolicy policy(
        c.mirror ? std::vector<std::string>{primaryBase, s.mirror.base_url()} : std::vector<std::string>{primaryBase},
        {primaryBase + "/engine"}, mirrors);
    info.Reset({{"UrlEngine", (primaryBase + "/engine").c_str()}, {"DownMsg", "TRUE"}});
    tess_test::TempDir install("network-fault");
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("a.bin"), "old a"));

    const DWORD started = GetTickCount();
    const DownloadRun run = update_test::RunDownload(primaryBase, install.path());
    const DWORD tookMs = GetTickCount() - started;
    EXPECT_LT(tookMs, 30000u) << "every limit is a few seconds here";
    EXPECT_EQ(c.wantResult, run.result) << tess_test::JoinLines(run.lines);
    EXPECT_EQ(c.wantNewFile ? content : std::string("old a"), tess_test::ReadFileBytes(install.Join("a.bin")));
    if (c.wantResult) {
      EXPECT_TRUE(run.boxes.empty()) << tess_test::DescribeSeen(run.boxes);
      EXPECT_EQ("TRUE", run.update);
    } else {
      ASSERT_EQ(1u, run.boxes.size()) << tess_test::DescribeSeen(run.boxes);
      EXPECT_EQ(update_test::kText107, run.boxes[0].text);
    }
    for (const std::string& pattern : c.wantLines) {
      const std::string line = Replace(Replace(pattern, "%P", primaryBase), "%M", s.mirror.base_url());
      EXPECT_NE(run.lines.end(), std::find(run.lines.begin(), run.lines.end(), line))
          << line << "\n" << tess_test::JoinLines(run.lines);
    }
    if (c.large) {
      // The second request asked for the rest of what had arrived.
      const std::vector<tess_http::Request> requests = s.primary.Requests();
      ASSERT_EQ(3u, requests.size());
      const std::string range = requests[2].HeaderValue("Range");
      EXPECT_EQ(0u, range.find("bytes=")) << range;
      const long long from = std::atoll(range.c_str() + 6);
      EXPECT_GT(from, 0);
      EXPECT_LE(from, static_cast<long long>(s.package.size() * 6 / 10));
    }
    s.primary.VerifyRequests();
    s.mirror.VerifyRequests();
  }
}

}  // namespace
