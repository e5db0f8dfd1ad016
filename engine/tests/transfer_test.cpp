// One judged transfer (DownloadToFile) and the window-less FetchUrl against a
// real HTTP server on 127.0.0.1, each fault of the server in turn. The
// download service under Wine answers success for an error status and a
// short body; the engine's verdict must not.
#include <gtest/gtest.h>

#include <string>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "http_server.h"
#include "socket_core.h"
#include "transfer_test_support.h"
#include "transfer_verdict.h"

namespace {

using engine_test::SeamEngine;
using tess_http::HttpServer;
using tess_http::Response;

const char* ErrorName(int error) {
  switch (static_cast<TransferError>(error)) {
    case TransferError::kNone: return "kNone";
    case TransferError::kFailed: return "kFailed";
    case TransferError::kHttpStatus: return "kHttpStatus";
    case TransferError::kShortBody: return "kShortBody";
    case TransferError::kStalled: return "kStalled";
    case TransferError::kCancelled: return "kCancelled";
  }
  return "?";
}

struct Outcome {
  int error = -1;
  unsigned status = 0;
  std::string why;
};

class TransferTest : public ::testing::Test {
 protected:
  Outcome Download(const std::string& url, const std::string& path) {
    auto fn = engine_.Bind<decltype(&TessSeamDownloadToFile)>("TessSeamDownloadToFile");
    Outcome out;
    char why[256] = {};
    if (fn) out.error = fn(url.c_str(), path.c_str(), &out.status, why, sizeof why);
    out.why = why;
    return out;
  }
  int FetchUrl(const std::string& url, const std::string& path, int showWindow) {
    auto fn = engine_.Bind<decltype(&TessSeamFetchUrl)>("TessSeamFetchUrl");
    return fn ? fn(url.c_str(), path.c_str(), showWindow) : -1;
  }

  engine_test::StallLimitPolicy stall_{2};
  engine_test::InfoRecord info_;
  SeamEngine engine_;
  tess_test::TempDir dir_{"transfer"};
};

TEST_F(TransferTest, EachServerAnswerHasItsVerdict) {
  const std::string body = engine_test::Body(3000);
  const std::string big = engine_test::Body(100000);
  // A listener whose connections are never accepted nor answered. It stays
  // until the end of the test: the service's worker thread still waits on it
  // after the abort (the engine keeps the service loaded for that).
  ASSERT_TRUE(tess_net::StartNetworking());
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
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string url = server.base_url() + "/PACK/file.bin";
    if (c.url && std::string(c.url) == "silent")
      url = "http://127.0.0.1:" + std::to_string(silentPort) + "/PACK/file.bin";
    else if (c.url)
      url = c.url;
    else
      server.Expect("/PACK/file.bin", c.response);
    const std::string path = c.missingFolder ? dir_.Join("no such folder\\file.bin") : dir_.Join("file.bin");
    DeleteFileA(path.c_str());

    const Outcome got = Download(url, path);
    EXPECT_STREQ(ErrorName(static_cast<int>(c.want)), ErrorName(got.error)) << got.why;
    EXPECT_EQ(c.wantStatus, got.status);
    EXPECT_EQ(c.wantWhy, got.why);
    if (c.wantFile) {
      EXPECT_TRUE(*c.wantFile == tess_test::ReadFileBytes(path)) << "the file holds the body";
    }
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
  const struct {
    const char* row;
    const char* path;
    int want;
    const char* wantLine;  // null: none
  } cases[] = {
      {"200", "/PACK/good.bin", 1, nullptr},
      {"404", "/PACK/gone.bin", 0, "(HTTP 404)"},
      {"truncated", "/PACK/short.bin", 0, "(100 of 500 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string url = server.base_url() + c.path;
    tess_test::DebugCapture capture;
    const std::string local = dir_.Join(c.path + 6);
    EXPECT_EQ(c.want, FetchUrl(url, local, 0));
    if (c.want == 1) {
      EXPECT_TRUE(body == tess_test::ReadFileBytes(local)) << "the file holds the body";
    }
    const std::vector<std::string> want =
        c.wantLine ? std::vector<std::string>{"[QTESS] FetchUrl failed: " + url + " " + c.wantLine}
                   : std::vector<std::string>{};
    EXPECT_EQ(want, capture.Lines()) << tess_test::JoinLines(capture.Lines());
    EXPECT_EQ("none", engine_.SessionValue("m_pProgressDlg")) << "no window without the flag";
    EXPECT_EQ("0", engine_.SessionValue("m_bShowPercent"));
    EXPECT_EQ("0", engine_.SessionValue("m_nDoneSize"));
  }
  server.VerifyRequests();
}

}  // namespace
