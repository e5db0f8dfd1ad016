// One judged transfer (DownloadToFile) and the window-less FetchUrl against a
// real HTTP server on 127.0.0.1, each fault of the server in turn. The
// download service under Wine answers success for an error status and a
// short body; the engine's verdict must not.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "http_server.h"
#include "launch_key.h"
#include "scoped_handle.h"
#include "socket_core.h"
#include "transfer_test_support.h"
#include "transfer_verdict.h"

using namespace tess::engine;

namespace {

using engine_test::SeamEngine;
using tess_http::HttpServer;
using tess_http::Response;

// Maps the engine's error number to its enumerator's name, so mismatches print names; any other
// value, including Outcome's -1 when the seam export was missing, prints "?".
const char* ErrorName(int error) {
  switch (static_cast<TransferError>(error)) {
    case TransferError::kNone: return "kNone";
    case TransferError::kFailed: return "kFailed";
    case TransferError::kHttpStatus: return "kHttpStatus";
    case TransferError::kShortBody: return "kShortBody";
    case TransferError::kStalled: return "kStalled";
    case TransferError::kCancelled: return "kCancelled";
    case TransferError::kTooLarge: return "kTooLarge";
    case TransferError::kRedirectRefused: return "kRedirectRefused";
    case TransferError::kDeadline: return "kDeadline";
  }
  return "?";
}

struct Outcome {
  // -1 stays when the export could not be bound, a value no TransferError has.
  int error = -1;
  unsigned status = 0;
  std::string why;
};

class TransferTest : public ::testing::Test {
 protected:
  // Binds the export on each call; the zeroed buffer leaves `why` empty when the function is
  // missing or writes nothing.
  Outcome Download(const std::string& url, const std::string& path) {
    auto fn = engine_.Bind<decltype(&TessSeamDownloadToFile)>("TessSeamDownloadToFile");
    Outcome out;
    char why[256] = {};
    if (fn) out.error = fn(url.c_str(), path.c_str(), &out.status, why, sizeof why);
    out.why = why;
    return out;
  }
  // -1 when the export is missing, apart from the 0 and 1 the tests expect from a call.
  int FetchUrl(const std::string& url, const std::string& path, int showWindow) {
    auto fn = engine_.Bind<decltype(&TessSeamFetchUrl)>("TessSeamFetchUrl");
    return fn ? fn(url.c_str(), path.c_str(), showWindow) : -1;
  }

  // One attempt per transfer here: the retries have tests of their own.
  engine_test::FaultTransferPolicies transfers_{2};
  // Members are built in declaration order, so the policy and info records exist before SeamEngine
  // is built and are destroyed after it.
  engine_test::InfoRecord info_;
  SeamEngine engine_;
  tess_test::TempDir dir_{"transfer"};
};

TEST_F(TransferTest, EachServerAnswerHasItsVerdict) {
  // Two sizes: 3000 bytes for the whole-body and truncation rows, 100000 for the stall row so the
  // body is still far from done when the server stops sending.
  const std::string body = engine_test::Body(3000);
  const std::string big = engine_test::Body(100000);
  // A listener whose connections are never accepted nor answered. It stays
  // until the end of the test: the service's worker thread still waits on it
  // after the abort (the engine keeps the service loaded for that).
  ASSERT_TRUE(tess_net::StartNetworking());
  // Receives the port the silent listener got; the "silent" rows point their URL at it.
  std::uint16_t silentPort = 0;
  std::string listenError;
  tess_net::Socket silent = tess_net::ListenLoopback(0, &silentPort, &listenError);
  ASSERT_TRUE(silent.valid()) << listenError;

  const struct {
    const char* row;
    Response response;
    const char* url;  // null: the server's path; "silent": the silent listener; else used as is
    bool missingFolder;
    TransferError want;
    unsigned wantStatus;
    const char* wantWhy;
    const std::string* wantFile;  // the file holds this on success
  } cases[] = {
      {"200", Response::Ok(body), nullptr, false, TransferError::kNone, 200, "ok", &body},
      {"404", Response::Status(404), nullptr, false, TransferError::kHttpStatus, 404, "HTTP 404", nullptr},
      {"500", Response::Status(500), nullptr, false, TransferError::kHttpStatus, 500, "HTTP 500", nullptr},
      {"truncated", Response::Ok(body).Truncated(1000), nullptr, false, TransferError::kShortBody, 200,
       "1000 of 3000 bytes", nullptr},
      {"reset before response", Response::Ok(body).ResetBeforeResponse(), nullptr, false, TransferError::kFailed, 0,
       "failed (0x800C0008)", nullptr},
      // The head and 1,000 bytes, then nothing for far longer than the limit.
      {"stall after the head", Response::Ok(big).Slow(1000, 60000), nullptr, false, TransferError::kStalled, 200,
       "stalled", nullptr},
      {"silent server", Response::Ok(body), "silent", false, TransferError::kStalled, 0, "stalled", nullptr},
      {"unreachable port", Response::Ok(body), "http://127.0.0.1:9/file.bin", false, TransferError::kFailed, 0,
       "failed (0x800C0008)", nullptr},
      // The service answers S_OK without writing a file here.
      {"local folder missing", Response::Ok(body), nullptr, true, TransferError::kFailed, 200,
       "failed (no file written)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // A new server per row, so one row's expectations cannot serve or fail another row.
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string url = server.base_url() + "/PACK/file.bin";
    // Only rows without their own URL set an expectation, so only they verify requests at the end.
    if (c.url && std::string(c.url) == "silent")
      url = "http://127.0.0.1:" + std::to_string(silentPort) + "/PACK/file.bin";
    else if (c.url)
      url = c.url;
    else
      server.Expect("/PACK/file.bin", c.response);
    // The missing-folder row writes into a subfolder that was never created.
    const std::string path = c.missingFolder ? dir_.Join("no such folder\\file.bin") : dir_.Join("file.bin");
    // Removes a file from an earlier row, so a success check cannot pass on a stale file.
    DeleteFileA(path.c_str());

    const Outcome got = Download(url, path);
    EXPECT_STREQ(ErrorName(static_cast<int>(c.want)), ErrorName(got.error)) << got.why;
    // Rows where no response arrived expect status 0, and the missing-folder row still expects
    // 200.
    EXPECT_EQ(c.wantStatus, got.status);
    EXPECT_EQ(c.wantWhy, got.why);
    if (c.wantFile) {
      EXPECT_TRUE(*c.wantFile == tess_test::ReadFileBytes(path)) << "the file holds the body";
    }
    // Rows that did not use this server's path set no expectation and are not verified.
    if (!c.url) server.VerifyRequests();
  }
}

TEST_F(TransferTest, FetchUrlWithoutWindowSaysWhichUrlFailedAndWhy) {
  HttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string body = engine_test::Body(500);
  server.Expect("/PACK/good.bin", Response::Ok(body));
  server.Expect("/PACK/gone.bin", Response::Status(404));
  server.Expect("/PACK/short.bin", Response::Ok(body).Truncated(100));
  // Another server that no policy trusts.
  HttpServer elsewhere;
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
  // FetchUrl gets no allowed prefixes, so the redirect to the second server must be refused.
  server.Expect("/PACK/moved.bin", Response::Redirect(302, elsewhere.base_url() + "/PACK/moved.bin"));
  // Allow rather than Expect, and `elsewhere` is never verified, so the test does not depend on
  // whether the refused address is ever requested.
  elsewhere.Allow("/PACK/moved.bin", Response::Ok(body));
  const struct {
    const char* row;
    const char* path;
    int want;
    const char* wantLine;  // null: none
  } cases[] = {
      {"200", "/PACK/good.bin", 1, nullptr},
      {"404", "/PACK/gone.bin", 0, "(HTTP 404)"},
      {"truncated", "/PACK/short.bin", 0, "(100 of 500 bytes)"},
      {"redirect to an untrusted server", "/PACK/moved.bin", 0, "(redirect to an untrusted address)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string url = server.base_url() + c.path;
    // A capture per row, so the compared lines are only this call's.
    tess_test::DebugCapture capture;
    // `c.path + 6` skips "/PACK/", so the local file is e.g. "good.bin" in the temp folder.
    const std::string local = dir_.Join(c.path + 6);
    EXPECT_EQ(c.want, FetchUrl(url, local, 0));
    if (c.want == 1) {
      EXPECT_TRUE(body == tess_test::ReadFileBytes(local)) << "the file holds the body";
    } else {
      // A failed fetch leaves no partial file behind.
      EXPECT_FALSE(tess_test::FileExists(local)) << "no file after a failure";
    }
    // Each failure writes exactly one line: the prefix, the full URL, a space and the reason in
    // parentheses; a success writes none.
    const std::vector<std::string> want =
        c.wantLine ? std::vector<std::string>{"[QTESS] FetchUrl failed: " + url + " " + c.wantLine}
                   : std::vector<std::string>{};
    EXPECT_EQ(want, capture.Lines()) << tess_test::JoinLines(capture.Lines());
    // With showWindow 0 the session is expected to have no progress dialog and zeroed percent and
    // done-size values.
    EXPECT_EQ("none", engine_.SessionValue("m_pProgressDlg")) << "no window without the flag";
    EXPECT_EQ("0", engine_.SessionValue("m_bShowPercent"));
    EXPECT_EQ("0", engine_.SessionValue("m_nDoneSize"));
  }
  server.VerifyRequests();
}

TEST(TransferStallLimit, ReadFromTheAdministratorPolicy) {
  const struct {
    const char* row;
    DWORD type;  // REG_NONE: no value
    std::string data;
    DWORD want;
  } cases[] = {
      {"no value", REG_NONE, "", 60},
      {"2 seconds", REG_DWORD, std::string("\x02\x00\x00\x00", 4), 2},
      {"an hour", REG_DWORD, std::string("\x10\x0e\x00\x00", 4), 3600},
      {"0: the default", REG_DWORD, std::string(4, '\0'), 60},
      {"text, not a number", REG_SZ, std::string("5\0", 2), 60},
      {"too short", REG_DWORD, std::string("\x05\x00", 2), 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    {
      // The braces end the object's life before the key is written, so the "no value" row cannot
      // see a value left by an earlier row.
      engine_test::PolicyDword remove("TransferStallSeconds", 1);  // made and removed again: no value left
    }
    // Stays empty for the REG_NONE row, so the deletion at the end is skipped for it.
    tess::ScopedRegKey key;
    if (c.type != REG_NONE) {
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, tess::kLaunchKeyPolicyKey, 0, nullptr, 0,
                                               KEY_SET_VALUE, nullptr, key.receive(), nullptr));
      // Written raw with the row's type, so text and a two-byte DWORD reach the engine as they are
      // and must fall back to 60.
      ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), "TransferStallSeconds", 0, c.type,
                                              reinterpret_cast<const BYTE*>(c.data.data()),
                                              static_cast<DWORD>(c.data.size())));
    }
    // A new engine per row, built after the value is written.
    SeamEngine engine;
    auto fn = engine.Bind<decltype(&TessSeamTransferStallSeconds)>("TessSeamTransferStallSeconds");
    ASSERT_TRUE(fn != nullptr);
    EXPECT_EQ(c.want, fn());
    if (key) RegDeleteValueA(key.get(), "TransferStallSeconds");
  }
}

// --- Transfers with limits, bounds, redirect checks, retries, mirrors, resume ---

struct TransferRun {
  // Zeroed, so fields the engine leaves unset compare as 0.
  TessSeamTransferOutcome outcome = {};
  // Collected only while the call runs.
  std::vector<std::string> lines;  // debug lines written during it
  // Wall time of the call alone, used for the upper and lower time bounds.
  double seconds = 0;
};

// One server fault per row, each through Transfer() with short limits: a stall
// limit of 2 s and a deadline base of 3 s.
class TransferFaultTest : public ::testing::Test {
 protected:
  // `allowed` may be null for no trusted prefixes; `expected` is the expected body size, 0 by
  // default, and `cancelAfter` -1 means no cancel.
  TransferRun Run(const std::vector<std::string>& urls, long long maxBytes, int retries, const char* allowed,
                  bool resumable = false, long long expected = 0, long long cancelAfter = -1) {
    auto fn = engine_.Bind<decltype(&TessSeamTransfer)>("TessSeamTransfer");
    std::string joined;
    // Each URL ends with a newline, the last one too: {"a", "b"} becomes "a\nb\n".
    for (const std::string& url : urls) joined += url + "\n";
    TessSeamTransferRequest request = {};
    // `joined` and `path_` outlive the call, since the request only points into them.
    request.urls = joined.c_str();
    request.path = path_.c_str();
    request.maxBytes = maxBytes;
    request.expectedBytes = expected;
    request.resumable = resumable ? 1 : 0;
    request.retries = retries;
    request.allowedPrefixes = allowed;
    request.cancelAfterBytes = cancelAfter;
    TransferRun run;
    // Created before the call, so only lines written during it are kept.
    tess_test::DebugCapture capture;
    const auto start = std::chrono::steady_clock::now();
    if (fn) fn(&request, 1, &run.outcome);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.lines = capture.Lines();
    return run;
  }

  // Built before engine_, so the short limits are in place when the engine is created and removed
  // after it is destroyed.
  engine_test::PolicyDword stall_{"TransferStallSeconds", 2};
  engine_test::PolicyDword deadline_{"TransferDeadlineSeconds", 3};
  engine_test::InfoRecord info_;
  SeamEngine engine_;
  tess_test::TempDir dir_{"transfer-faults"};
  // Declared after dir_, so dir_ is built before Join is called; the reverse order would use an
  // unbuilt member.
  std::string path_ = dir_.Join("file.bin");
};

// The faults that a transfer must end by its own limits, or by its bound.
TEST_F(TransferFaultTest, EveryTransferEndsWithinItsLimits) {
  ASSERT_TRUE(tess_net::StartNetworking());
  // A listener whose connections are never accepted: the system completes
  // the handshake, then nothing answers.
  std::uint16_t closedDoorPort = 0;
  std::string listenError;
  tess_net::Socket closedDoor = tess_net::ListenLoopback(0, &closedDoorPort, &listenError);
  ASSERT_TRUE(closedDoor.valid()) << listenError;
  // 200000 bytes: more than the 100000 and 150000 bounds and exactly the 200000 of the "within the
  // bound" row, which passes, so the bound allows a body of its own size.
  const std::string body = engine_test::Body(200000);

  // The trickle row expects nothing in particular (0), so its deadline is the 3 s base: 1000 bytes
  // at two a second would take 500 s.
  const struct {
    const char* row;
    Response response;
    bool neverAccepts;
    long long maxBytes;
    TransferError want;
    const char* wantWhy;
    double atMostSeconds;  // it ended by then (limits plus the abort's grace and slack)
  } cases[] = {
      {"accepts and never answers", Response::Ok(body).NeverAnswer(), false, -1, TransferError::kStalled, "stalled",
       9},
      {"never accepts", Response::Ok(body), true, -1, TransferError::kStalled, "stalled", 9},
      // One byte every half second: never silent for the 2 s stall limit,
      // so the deadline (3 s plus a second per 16 KiB expected) ends it.
      {"trickles under the stall limit", Response::Ok(engine_test::Body(1000)).Trickle(500), false, -1,
       TransferError::kDeadline, "past the deadline", 10},
      {"endless body", Response::Ok("endless").Endless(8192), false, 100000, TransferError::kTooLarge,
       "more than 100000 bytes", 10},
      {"announced past the bound", Response::Ok(body), false, 100000, TransferError::kTooLarge,
       "more than 100000 bytes", 10},
      {"body past the bound, no length announced", Response::Ok(body).Endless(200000), false, 150000,
       TransferError::kTooLarge, "more than 150000 bytes", 10},
      {"within the bound", Response::Ok(body), false, 200000, TransferError::kNone, "ok", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string url = server.base_url() + "/PACK/file.bin";
    // The closed-door row uses a listener that never accepts, so no server expectation is set for
    // it.
    if (c.neverAccepts)
      url = "http://127.0.0.1:" + std::to_string(closedDoorPort) + "/PACK/file.bin";
    else
      server.Allow("/PACK/file.bin", c.response);
    // No retries and no trusted prefixes, so each row's single attempt decides it.
    const TransferRun run = Run({url}, c.maxBytes, 0, nullptr);
    EXPECT_STREQ(ErrorName(static_cast<int>(c.want)), ErrorName(run.outcome.error)) << run.outcome.why;
    EXPECT_STREQ(c.wantWhy, run.outcome.why);
    // Time bounds include the engine's grace after an abort, so these are ceilings, not exact
    // durations.
    EXPECT_GE(c.atMostSeconds, run.seconds);
    EXPECT_EQ(1, run.outcome.attempts);
    EXPECT_EQ(0, run.outcome.observerOffThread) << "the observer runs on the calling thread";
    if (c.want == TransferError::kNone) {
      EXPECT_TRUE(body == tess_test::ReadFileBytes(path_)) << "the file holds the body";
    } else {
      EXPECT_FALSE(tess_test::FileExists(path_)) << "no file after a failure";
    }
  }
}

// What a server answers, and whether it is tried again, elsewhere or from
// where it broke.
TEST_F(TransferFaultTest, RedirectsRetriesMirrorsAndResume) {
  const std::string body = engine_test::Body(3000);
  // 1,572,864 bytes, above the resume threshold, so a broken transfer may resume.
  const std::string large = engine_test::Body(1536 * 1024);  // 1.5 MiB
  // 1,572,864 * 6 / 10 truncates to 943,718 bytes sent before the reset.
  const size_t breakAt = large.size() * 6 / 10;
  // The address the down primary and the %U mark stand for.
  const std::string unreachable = "http://127.0.0.1:9";

  struct Servers {
    HttpServer primary;
    HttpServer other;
  };
  const struct {
    const char* row;
    std::function<void(Servers&)> serve;  // what the servers answer
    bool primaryDown;                     // the primary's URL points at a closed port
    bool withMirror;                      // the other server is the alternative
    bool allowOther;                      // redirects to the other server are trusted
    int retries;
    bool resumable;
    TransferError want;
    int wantAttempts;
    const std::string* wantFile;               // null: no file
    std::vector<std::string> wantLines;        // "%P" the primary's base, "%O" the other's
    double atLeastSeconds;                     // the retries' waits
  } cases[] = {
      {"redirect to an untrusted host refused",
       [](Servers& s) {
         // One redirect is expected; the other server only allows the path, since the refused
         // redirect may never reach it.
         s.primary.Expect("/PACK/f.bin", Response::Redirect(302, s.other.base_url() + "/PACK/f.bin"));
         s.other.Allow("/PACK/f.bin", Response::Ok("not to be trusted"));
       },
       false, false, false, 2, false, TransferError::kRedirectRefused, 1, nullptr, {}, 0},
      {"redirect to a trusted host followed",
       [&body](Servers& s) {
         s.primary.Expect("/PACK/f.bin", Response::Redirect(302, s.other.base_url() + "/PACK/f.bin"));
         s.other.Expect("/PACK/f.bin", Response::Ok(body));
       },
       false, false, true, 2, false, TransferError::kNone, 1, &body, {}, 0},
      {"503 then success: one retry",
       [&body](Servers& s) {
         // Two expectations on the same path: the first request gets 503, the second the body.
         s.primary.Expect("/PACK/f.bin", Response::Status(503));
         s.primary.Expect("/PACK/f.bin", Response::Ok(body));
       },
       false, false, false, 2, false, TransferError::kNone, 2, &body,
       {"[QTESS] retry 1 of 2 in 1 s: %P/PACK/f.bin (HTTP 503)"}, 1},
      {"404 not retried", [](Servers& s) { s.primary.Expect("/PACK/f.bin", Response::Status(404)); }, false, false,
       false, 2, false, TransferError::kHttpStatus, 1, nullptr, {}, 0},
      {"Retry-After honoured",
       [&body](Servers& s) {
         // The 2-second Retry-After replaces the default 1 s, which the row's log line and
         // 2-second minimum both check.
         s.primary.Expect("/PACK/f.bin", Response::Status(429).RetryAfter(2));
         s.primary.Expect("/PACK/f.bin", Response::Ok(body));
       },
       false, false, false, 2, false, TransferError::kNone, 2, &body,
       {"[QTESS] retry 1 of 2 in 2 s: %P/PACK/f.bin (HTTP 429)"}, 2},
      {"Retry-After too long: not waited for",
       [](Servers& s) { s.primary.Expect("/PACK/f.bin", Response::Status(503).RetryAfter(120)); }, false, false,
       false, 2, false, TransferError::kHttpStatus, 1, nullptr, {}, 0},
      {"two retries, then given up",
       [](Servers& s) {
         s.primary.Expect("/PACK/f.bin", Response::Status(500));
         s.primary.Expect("/PACK/f.bin", Response::Status(502));
         // Retry-After 0 on the third answer does not bring a fourth attempt: with two retries the
         // run ends after 3, having waited 1 + 4 = 5 s.
         s.primary.Expect("/PACK/f.bin", Response::Status(503).RetryAfter(0));
       },
       false, false, false, 2, false, TransferError::kHttpStatus, 3, nullptr,
       {"[QTESS] retry 1 of 2 in 1 s: %P/PACK/f.bin (HTTP 500)",
        "[QTESS] retry 2 of 2 in 4 s: %P/PACK/f.bin (HTTP 502)"},
       5},
      // Wine's download service never returns after a reset mid-body: the
      // stall limit ends the call, and the next asks for the rest.
      {"reset at 60% of a large body, then resumed",
       [&large, breakAt](Servers& s) {
         // The first answer stops after breakAt bytes and the second sends the whole body, which
         // the resumed request is taken from.
         s.primary.Expect("/PACK/f.bin", Response::Ok(large).AcceptRanges().ResetAfter(breakAt));
         s.primary.Expect("/PACK/f.bin", Response::Ok(large).AcceptRanges());
       },
       false, false, false, 2, true, TransferError::kNone, 2, &large,
       {"[QTESS] retry 1 of 2 in 1 s: %P/PACK/f.bin (stalled)"}, 1},
      {"primary refused, the mirror serves",
       [&body](Servers& s) { s.other.Expect("/PACK/f.bin", Response::Ok(body)); }, true, true, false, 1, false,
       TransferError::kNone, 3, &body,
       {"[QTESS] retry 1 of 1 in 1 s: %U/PACK/f.bin (failed (0x800C0008))",
        "[QTESS] %U/PACK/f.bin failed (failed (0x800C0008)), trying %O/PACK/f.bin",
        "[QTESS] fetched /PACK/f.bin from %O"},
       1},
      {"primary answers 404, the mirror serves",
       [&body](Servers& s) {
         // The 404 is not retried, so with two URLs the row takes 2 attempts and no wait; in the
         // mirror rows the attempts add up across URLs, e.g. "all down" is 2 at the primary and 2
         // at the mirror.
         s.primary.Expect("/PACK/f.bin", Response::Status(404));
         s.other.Expect("/PACK/f.bin", Response::Ok(body));
       },
       false, true, false, 2, false, TransferError::kNone, 2, &body,
       {"[QTESS] %P/PACK/f.bin failed (HTTP 404), trying %O/PACK/f.bin", "[QTESS] fetched /PACK/f.bin from %O"}, 0},
      {"all down",
       [](Servers& s) { s.other.Expect("/PACK/f.bin", Response::Status(503), HttpServer::Times::kAtLeastOnce); },
       true, true, false, 1, false, TransferError::kHttpStatus, 4, nullptr,
       {"[QTESS] retry 1 of 1 in 1 s: %U/PACK/f.bin (failed (0x800C0008))",
        "[QTESS] %U/PACK/f.bin failed (failed (0x800C0008)), trying %O/PACK/f.bin",
        "[QTESS] retry 1 of 1 in 1 s: %O/PACK/f.bin (HTTP 503)"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Fresh servers per row, so ports and expectations do not carry over.
    Servers servers;
    ASSERT_TRUE(servers.primary.ok() && servers.other.ok());
    c.serve(servers);
    // A down primary still has its server running, but the URL points at the unreachable address,
    // so that server gets no request.
    const std::string primaryBase = c.primaryDown ? unreachable : servers.primary.base_url();
    std::vector<std::string> urls = {primaryBase + "/PACK/f.bin"};
    if (c.withMirror) urls.push_back(servers.other.base_url() + "/PACK/f.bin");
    // Prefixes are newline-separated and end with "/"; the primary's base is always trusted, the
    // other server only when the row allows it.
    std::string allowed = servers.primary.base_url() + "/";
    if (c.allowOther) allowed += "\n" + servers.other.base_url() + "/";

    const TransferRun run = Run(urls, -1, c.retries, allowed.c_str(), c.resumable, 0);
    EXPECT_STREQ(ErrorName(static_cast<int>(c.want)), ErrorName(run.outcome.error)) << run.outcome.why;
    EXPECT_EQ(c.wantAttempts, run.outcome.attempts);
    if (c.wantFile) {
      EXPECT_TRUE(*c.wantFile == tess_test::ReadFileBytes(path_)) << "the file holds the body";
    } else {
      EXPECT_FALSE(tess_test::FileExists(path_)) << "no file after a failure";
    }
    std::vector<std::string> wantLines;
    for (std::string line : c.wantLines) {
      for (const auto& [mark, value] : {std::make_pair(std::string("%P"), servers.primary.base_url()),
                                        std::make_pair(std::string("%O"), servers.other.base_url()),
                                        std::make_pair(std::string("%U"), unreachable)}) {
        // Searching again from the start after each replacement ends, because no base URL contains
        // "%".
        for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
          line.replace(at, mark.size(), value);
      }
      wantLines.push_back(line);
    }
    EXPECT_EQ(wantLines, run.lines) << tess_test::JoinLines(run.lines);
    // The waits are a lower bound on the run's time, e.g. 1 + 4 = 5 s for "two retries, then given
    // up".
    EXPECT_LE(c.atLeastSeconds, run.seconds);
    servers.primary.VerifyRequests();
    servers.other.VerifyRequests();
  }
}

TEST_F(TransferFaultTest, AResumedTransferAsksForTheBytesItLacks) {
  const std::string large = engine_test::Body(1536 * 1024);
  const size_t breakAt = large.size() * 6 / 10;
  HttpServer server;
  ASSERT_TRUE(server.ok());
  server.Expect("/PACK/big.bin", Response::Ok(large).AcceptRanges().ResetAfter(breakAt));
  server.Expect("/PACK/big.bin", Response::Ok(large).AcceptRanges());
  // The bound is 1000 bytes above the body, and the expected size is the body's, so neither limit
  // ends the transfer.
  const TransferRun run =
      Run({server.base_url() + "/PACK/big.bin"}, static_cast<long long>(large.size()) + 1000, 2, nullptr, true,
          static_cast<long long>(large.size()));
  EXPECT_STREQ("kNone", ErrorName(run.outcome.error)) << run.outcome.why;
  EXPECT_TRUE(large == tess_test::ReadFileBytes(path_)) << "the file is whole";
  const std::vector<tess_http::Request> requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_FALSE(requests[0].HasHeader("Range"));
  // The second asks for what the first did not bring: some of it arrived,
  // none past the reset.
  const std::string range = requests[1].HeaderValue("Range");
  // rfind at position 0 tests that the header starts with "bytes=".
  ASSERT_EQ(0u, range.rfind("bytes=", 0)) << range;
  ASSERT_EQ('-', range.back()) << range;
  // Drops the 6 bytes of "bytes=" and the closing "-", e.g. "bytes=900000-" gives 900000.
  const long long from = std::stoll(range.substr(6, range.size() - 7));
  EXPECT_GT(from, 0) << range;
  // The resume point lies after the start and no later than where the first answer was cut.
  EXPECT_LE(from, static_cast<long long>(breakAt)) << range;
  EXPECT_EQ(static_cast<unsigned long long>(large.size()), run.outcome.observedMaximum)
      << "the observer sees the whole body's length, also while the rest arrives";
  server.VerifyRequests();

  // Not resumable: the second request asks for the whole body again.
  HttpServer again;
  ASSERT_TRUE(again.ok());
  again.Expect("/PACK/big.bin", Response::Ok(large).AcceptRanges().ResetAfter(breakAt));
  again.Expect("/PACK/big.bin", Response::Ok(large).AcceptRanges());
  // Non-resumable this time; the file is rewritten whole from the second answer, with no Range
  // asked for.
  const TransferRun whole = Run({again.base_url() + "/PACK/big.bin"}, -1, 2, nullptr, false);
  EXPECT_STREQ("kNone", ErrorName(whole.outcome.error)) << whole.outcome.why;
  EXPECT_TRUE(large == tess_test::ReadFileBytes(path_)) << "the file is whole";
  const std::vector<tess_http::Request> wholeRequests = again.Requests();
  ASSERT_EQ(2u, wholeRequests.size());
  EXPECT_FALSE(wholeRequests[1].HasHeader("Range"));
  again.VerifyRequests();
}

TEST_F(TransferFaultTest, AResumeAnsweredOtherwiseStartsOverOrFails) {
  const std::string large = engine_test::Body(1536 * 1024);
  // 1,572,864 / 2 = 786,432 bytes before the reset.
  const size_t breakAt = large.size() / 2;
  const struct {
    const char* row;
    Response second;
    TransferError want;
  } cases[] = {
      // A server that ignores the range sends it all: that is the file.
      {"200: starts over", Response::Ok(large), TransferError::kNone},
      {"416: fails", Response::Status(416), TransferError::kHttpStatus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok());
    server.Expect("/PACK/big.bin", Response::Ok(large).AcceptRanges().ResetAfter(breakAt));
    server.Expect("/PACK/big.bin", c.second);
    // One retry, resumable: the second request is the resume.
    const TransferRun run = Run({server.base_url() + "/PACK/big.bin"}, -1, 1, nullptr, true);
    EXPECT_STREQ(ErrorName(static_cast<int>(c.want)), ErrorName(run.outcome.error)) << run.outcome.why;
    if (c.want == TransferError::kNone) {
      EXPECT_TRUE(large == tess_test::ReadFileBytes(path_)) << "the file is whole";
    } else {
      EXPECT_FALSE(tess_test::FileExists(path_));
    }
    const std::vector<tess_http::Request> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    // Both rows did ask for a range; in the 200 row the full answer to that request becomes the
    // whole file.
    EXPECT_TRUE(requests[1].HasHeader("Range"));
    server.VerifyRequests();
  }
}

// Wine's download service reads a body without a length that arrives as
// fast as it can in one loop without progress notices, where an abort is
// seen only when the loop pauses: the call ends by the abort or is left
// behind, as it happens; either way the transfer fails at its bound within
// the grace, and the next transfer is served (by a new worker after one was
// left behind).
TEST_F(TransferFaultTest, AFloodWithoutALengthEndsAtItsBound) {
  HttpServer flood;
  ASSERT_TRUE(flood.ok());
  flood.Allow("/PACK/flood.bin", Response::Ok(std::string(65536, 'f')).Endless(200000));
  // Bound 150000 with two retries allowed, so attempts of 1 shows a body over its bound is not
  // retried.
  const TransferRun left = Run({flood.base_url() + "/PACK/flood.bin"}, 150000, 2, nullptr);
  EXPECT_STREQ("kTooLarge", ErrorName(left.outcome.error)) << left.outcome.why;
  EXPECT_EQ(1, left.outcome.attempts) << "a body over its bound is not fetched again";
  EXPECT_FALSE(tess_test::FileExists(path_));
  EXPECT_GE(10.0, left.seconds);

  HttpServer good;
  ASSERT_TRUE(good.ok());
  const std::string body = engine_test::Body(5000);
  good.Expect("/PACK/next.bin", Response::Ok(body));
  // The same engine_ serves a second transfer right after the flood, with no retries.
  const TransferRun next = Run({good.base_url() + "/PACK/next.bin"}, -1, 0, nullptr);
  EXPECT_STREQ("kNone", ErrorName(next.outcome.error)) << next.outcome.why;
  EXPECT_EQ(0, next.outcome.abandoned);
  EXPECT_TRUE(body == tess_test::ReadFileBytes(path_)) << "the file holds the body";
  good.VerifyRequests();
}

TEST_F(TransferFaultTest, ACancelEndsTheTransferWithoutRetries) {
  HttpServer server;
  ASSERT_TRUE(server.ok());
  server.Expect("/PACK/slow.bin", Response::Ok(engine_test::Body(100000)).Slow(1000, 50));
  // Cancels after 5000 bytes although two retries are allowed.
  const TransferRun run = Run({server.base_url() + "/PACK/slow.bin"}, -1, 2, nullptr, false, 0, 5000);
  EXPECT_STREQ("kCancelled", ErrorName(run.outcome.error)) << run.outcome.why;
  EXPECT_EQ(1, run.outcome.attempts);
  EXPECT_EQ(0, run.outcome.observerOffThread);
  EXPECT_GT(run.outcome.observerCalls, 0);
  EXPECT_FALSE(tess_test::FileExists(path_));
  // A cancel writes no debug lines: no retry and no move to another URL.
  EXPECT_EQ(std::vector<std::string>{}, run.lines) << tess_test::JoinLines(run.lines);
  server.VerifyRequests();
}

TEST(TransferDeadline, ItsBaseIsReadFromTheAdministratorPolicy) {
  const struct {
    const char* row;
    DWORD value;  // 0: no value
    DWORD want;
  } cases[] = {{"no value", 0, 60}, {"5 seconds", 5, 5}, {"an hour", 3600, 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Stays null for the "no value" row, so no policy value is written; otherwise it removes its
    // value when reset on the next pass or at scope end.
    std::unique_ptr<engine_test::PolicyDword> policy;
    if (c.value) policy = std::make_unique<engine_test::PolicyDword>("TransferDeadlineSeconds", c.value);
    SeamEngine engine;
    auto fn = engine.Bind<decltype(&TessSeamTransferDeadlineSeconds)>("TessSeamTransferDeadlineSeconds");
    ASSERT_TRUE(fn != nullptr);
    // Without a value the deadline base is 60 s; written values are used as they are.
    EXPECT_EQ(c.want, fn());
  }
}

TEST(UpdateMirrorsPolicy, KeepsTheTrustedMirrorsInOrder) {
  const char* const kKey = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT\\UpdateMirrors";
  const struct {
    const char* row;
    std::vector<std::pair<std::string, std::string>> values;  // name, REG_SZ data
    const char* trusted;
    const char* want;
    std::vector<std::string> wantLines;
  } cases[] = {
      {"no policy", {}, "http://a/", "", {}},
      {"all trusted",
       {{"1", "http://a/m1"}, {"2", "http://a/m2"}},
       "http://a/",
       "http://a/m1\nhttp://a/m2",
       {}},
      {"one skipped",
       {{"1", "http://evil/x"}, {"2", "http://a/m2"}},
       "http://a/",
       "http://a/m2",
       {"[QTESS] mirror not trusted, skipped: http://evil/x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Clears values from an earlier row or run; the result is ignored because the key may be
    // absent.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    if (!c.values.empty()) {
      tess::ScopedRegKey key;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                               key.receive(), nullptr));
      // size() + 1 stores the terminating NUL with each REG_SZ value.
      for (const auto& [name, data] : c.values)
        RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>(data.size() + 1));
    }
    // Built after the values are written.
    SeamEngine engine;
    auto fn = engine.Bind<decltype(&TessSeamUpdateMirrors)>("TessSeamUpdateMirrors");
    ASSERT_TRUE(fn != nullptr);
    tess_test::DebugCapture capture;
    char out[512] = {};
    fn(c.trusted, out, sizeof out);
    // Trusted mirrors come back newline-joined in value-name order; an untrusted one is left out
    // and logged, and no policy gives an empty string.
    EXPECT_STREQ(c.want, out);
    EXPECT_EQ(c.wantLines, capture.Lines()) << tess_test::JoinLines(capture.Lines());
    // Removes the key again, so later tests start without mirrors.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }
}

}  // namespace
