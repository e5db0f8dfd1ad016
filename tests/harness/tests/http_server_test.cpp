// The test HTTP server as the engine's download service meets it: real
// URLDownloadToFileA (urlmon) and WinINet under Wine, each fault in turn.
//
// What Wine 8 does here (observed on this machine; Windows may differ, and
// the engine must not rely on the Wine answer being right; the answers that
// report a failed transfer as a success are pinned in WhereWineIsNotWindows):
//   - URLDownloadToFileA returns S_OK for HTTP 404 and 500 and writes the
//     server's error page into the file.
//   - URLDownloadToFileA returns S_OK for a truncated body (Content-Length
//     larger than what arrives before the server closes): the file holds the
//     partial body. WinINet likewise reads the partial body without an error.
//   - A connection reset before any response byte: URLDownloadToFileA returns
//     INET_E_DOWNLOAD_FAILURE (0x800C0008) and writes no file; WinINet's
//     InternetOpenUrlA fails with ERROR_INTERNET_CONNECTION_ABORTED (12030).
//   - A connection reset after the response head (Response::ResetAfter):
//     WinINet's InternetReadFile fails with WSAECONNRESET (10054), but
//     URLDownloadToFileA never returns (it hangs). Tests of the engine must
//     therefore use ResetBeforeResponse, never ResetAfter.
//   - No server listening on the port: INET_E_DOWNLOAD_FAILURE (0x800C0008).
//   - A local file in a folder that does not exist: URLDownloadToFileA
//     returns S_OK although it writes no file (Windows fails the call).
//   - URLDownloadToFileA asks the server again for a URL it fetched before,
//     with or without DeleteUrlCacheEntryA in between.
//   - With a status callback, OnProgress reports (progress, maximum) in bytes;
//     the last notices of a completed transfer have progress == maximum ==
//     the body size; a slow body gives notices with progress < maximum first.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "http_server.h"
#include "scoped_handle.h"
#include "wine_check.h"

using tess_http::HttpServer;
using tess_http::Response;

namespace {

const std::string kBody = [] {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

// Records the progress notices of one URLDownloadToFileA call; can abort.
class ProgressRecorder : public IBindStatusCallback {
 public:
  explicit ProgressRecorder(bool abort_at_first = false) : abort_(abort_at_first) {}
  struct Notice {
    ULONG progress, maximum, code;
  };
  std::vector<Notice> notices;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG code,
                                       LPCWSTR) override {
    notices.push_back({progress, maximum, code});
    return abort_ ? E_ABORT : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

 private:
  bool abort_;
};

HRESULT Download(const std::string& url, const std::string& file,
                 IBindStatusCallback* callback = nullptr) {
  DeleteUrlCacheEntryA(url.c_str());
  return URLDownloadToFileA(nullptr, url.c_str(), file.c_str(), 0, callback);
}

// One WinINet GET as a browser would do it, reading the body to its end.
struct InetResult {
  bool opened = false;
  DWORD open_error = 0;
  DWORD status = 0;
  std::string body;
  bool read_ok = false;
  DWORD read_error = 0;
};

struct InetTraits {
  using Handle = HINTERNET;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { InternetCloseHandle(h); }
};
using ScopedInternet = tess::Scoped<InetTraits>;

InetResult InetGet(HINTERNET session, const std::string& url) {
  InetResult r;
  ScopedInternet request(InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) {
    r.open_error = GetLastError();
    return r;
  }
  r.opened = true;
  DWORD size = sizeof(r.status);
  HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &r.status, &size,
                 nullptr);
  char buffer[1024];
  DWORD n = 0;
  for (;;) {
    r.read_ok = InternetReadFile(request.get(), buffer, sizeof(buffer), &n) != FALSE;
    if (!r.read_ok) {
      r.read_error = GetLastError();
      break;
    }
    if (n == 0) break;
    r.body.append(buffer, n);
  }
  return r;
}

class InetSession {
 public:
  InetSession()
      : h_(InternetOpenA("tess-harness", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)) {}
  HINTERNET get() const { return h_.get(); }

 private:
  ScopedInternet h_;
};

class HttpServerClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }
  HttpServer server_;
  tess_test::TempDir dir_{"tess-http"};
};

TEST_F(HttpServerClientTest, UrlDownloadToFileMeetsEachFault) {
  const struct {
    const char* name;
    Response response;
    HRESULT want_hr;
    bool want_file;
    std::string want_bytes;
  } cases[] = {
      {"200", Response::Ok(kBody), S_OK, true, kBody},
      {"slow", Response::Ok(kBody).Slow(500, 30), S_OK, true, kBody},
      {"reset", Response::Ok(kBody).ResetBeforeResponse(), INET_E_DOWNLOAD_FAILURE, false, ""},
      // Response::ResetAfter is left out on purpose: Wine's URLDownloadToFileA
      // hangs when the connection is reset after the head (see the top).
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/case" + std::to_string(++n) + ".ui";
    server_.Expect(path, c.response);
    const std::string file = dir_.Join("case" + std::to_string(n));
    HRESULT hr = Download(server_.base_url() + path, file);
    EXPECT_EQ(c.want_hr, hr) << "got 0x" << std::hex << static_cast<unsigned long>(hr);
    EXPECT_EQ(c.want_file, tess_test::FileExists(file));
    if (c.want_file) {
      EXPECT_EQ(c.want_bytes, tess_test::ReadFileBytes(file));
    }
  }
  server_.VerifyRequests();
  // What urlmon sends.
  auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("/case1.ui", requests[0].target);
  EXPECT_EQ("127.0.0.1:" + std::to_string(server_.port()), requests[0].HeaderValue("Host"));
  EXPECT_FALSE(requests[0].HeaderValue("User-Agent").empty());
}

TEST_F(HttpServerClientTest, UrlDownloadToFileWithoutServer) {
  std::string closed_url;
  {
    HttpServer gone;
    ASSERT_TRUE(gone.ok());
    closed_url = gone.base_url() + "/PACK/tsman.ui";
  }  // nothing listens on that port any more
  const std::string file = dir_.Join("unreachable");
  EXPECT_EQ(INET_E_DOWNLOAD_FAILURE, Download(closed_url, file));
  EXPECT_FALSE(tess_test::FileExists(file));
}

// Where Wine's download service reports a failed transfer as a success. Each
// case holds only on Wine, which is why the engine judges the HTTP status and
// the length itself; on Windows the case is skipped with the reason shown.
class WhereWineIsNotWindows : public HttpServerClientTest {
 protected:
  void SetUp() override {
    HttpServerClientTest::SetUp();
    if (!tess_test::RunningOnWine()) GTEST_SKIP() << "Wine-only answers of URLDownloadToFileA and WinINet";
  }
};

TEST_F(WhereWineIsNotWindows, UrlDownloadToFileSucceedsOnErrorStatusAndShortBody) {
  const struct {
    const char* name;
    Response response;
    std::string want_bytes;  // what lands in the file
  } cases[] = {
      {"404", Response::Status(404), "404 Not Found\n"},
      {"500", Response::Status(500), "500 Internal Server Error\n"},
      {"truncated", Response::Ok(kBody).Truncated(1000), kBody.substr(0, 1000)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/quirk" + std::to_string(++n) + ".ui";
    server_.Expect(path, c.response);
    const std::string file = dir_.Join("quirk" + std::to_string(n));
    EXPECT_EQ(S_OK, Download(server_.base_url() + path, file));
    EXPECT_EQ(c.want_bytes, tess_test::ReadFileBytes(file));
  }
  server_.VerifyRequests();
}

TEST_F(WhereWineIsNotWindows, UrlDownloadToFileSucceedsWithoutTargetFolder) {
  server_.Expect("/nofolder.ui", Response::Ok("body"));
  const std::string nowhere = dir_.Join("no such folder\\file");
  // Windows fails the call; Wine reports success and writes nothing.
  EXPECT_EQ(S_OK, Download(server_.base_url() + "/nofolder.ui", nowhere));
  EXPECT_FALSE(tess_test::FileExists(nowhere));
  server_.VerifyRequests();
}

TEST_F(WhereWineIsNotWindows, WinInetReadsAShortBodyAsANormalEnd) {
  server_.Expect("/short", Response::Ok(kBody).Truncated(1000));
  InetSession session;
  ASSERT_TRUE(session.get());
  InetResult r = InetGet(session.get(), server_.base_url() + "/short");
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(200u, r.status);
  EXPECT_TRUE(r.read_ok);
  EXPECT_EQ(kBody.substr(0, 1000), r.body);
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, UrlDownloadToFileAsksTheServerAgainForTheSameUrl) {
  server_.ExpectRepeatedly("/again.ui", Response::Ok("fresh"));
  const std::string url = server_.base_url() + "/again.ui";
  for (int i = 0; i < 2; ++i)  // no DeleteUrlCacheEntryA in between
    ASSERT_EQ(S_OK, URLDownloadToFileA(nullptr, url.c_str(), dir_.Join("a").c_str(), 0, nullptr));
  EXPECT_EQ(2u, server_.RequestCount("/again.ui"));
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, ProgressCallbackSeesTheTransferInBytes) {
  const struct {
    const char* name;
    Response response;
    bool want_partial_notices;  // a notice with progress < maximum before the end
  } cases[] = {
      {"whole body at once", Response::Ok(kBody), false},
      {"slow body", Response::Ok(kBody).Slow(500, 30), true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = "/progress" + std::to_string(++n);
    server_.Expect(path, c.response);
    ProgressRecorder recorder;
    ASSERT_EQ(S_OK, Download(server_.base_url() + path, dir_.Join("p"), &recorder)) << c.name;
    ASSERT_FALSE(recorder.notices.empty()) << c.name;
    const auto& last = recorder.notices.back();
    EXPECT_EQ(kBody.size(), last.progress) << c.name;
    EXPECT_EQ(kBody.size(), last.maximum) << c.name;
    bool partial = false;
    for (const auto& notice : recorder.notices)
      if (notice.maximum != 0 && notice.progress < notice.maximum) partial = true;
    EXPECT_EQ(c.want_partial_notices, partial) << c.name;
  }
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, ProgressCallbackCanAbortTheTransfer) {
  server_.Allow("/abort.ui", Response::Ok(kBody).Slow(500, 30));
  ProgressRecorder aborter(true);
  HRESULT hr = Download(server_.base_url() + "/abort.ui", dir_.Join("abort"), &aborter);
  EXPECT_TRUE(FAILED(hr)) << std::hex << static_cast<unsigned long>(hr);
  EXPECT_EQ(1u, aborter.notices.size());
  EXPECT_NE(kBody, tess_test::ReadFileBytes(dir_.Join("abort")));
}

TEST_F(HttpServerClientTest, WinInetMeetsEachFault) {
  const struct {
    const char* name;
    Response response;
    bool want_opened;
    DWORD want_open_error;
    DWORD want_status;
    bool want_read_ok;
    DWORD want_read_error;
    std::string want_body;  // exact when want_read_ok; else a prefix of it arrived
  } cases[] = {
      {"200", Response::Ok(kBody), true, 0, 200, true, 0, kBody},
      {"404", Response::Status(404), true, 0, 404, true, 0, "404 Not Found\n"},
      {"500", Response::Status(500), true, 0, 500, true, 0, "500 Internal Server Error\n"},
      {"slow", Response::Ok(kBody).Slow(500, 30), true, 0, 200, true, 0, kBody},
      {"reset before response", Response::Ok(kBody).ResetBeforeResponse(), false,
       ERROR_INTERNET_CONNECTION_ABORTED, 0, false, 0, ""},
      {"reset after 1000 bytes", Response::Ok(kBody).ResetAfter(1000), true, 0, 200, false,
       WSAECONNRESET, kBody.substr(0, 1000)},
  };
  InetSession session;
  ASSERT_TRUE(session.get());
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/inet" + std::to_string(++n);
    server_.Expect(path, c.response);
    InetResult r = InetGet(session.get(), server_.base_url() + path);
    EXPECT_EQ(c.want_opened, r.opened) << c.name;
    EXPECT_EQ(c.want_open_error, r.open_error) << c.name;
    EXPECT_EQ(c.want_status, r.status) << c.name;
    EXPECT_EQ(c.want_read_ok, r.read_ok) << c.name;
    EXPECT_EQ(c.want_read_error, r.read_error) << c.name;
    if (c.want_read_ok) {
      EXPECT_EQ(c.want_body, r.body) << c.name;
    } else {
      EXPECT_EQ(0u, c.want_body.find(r.body)) << c.name << ": got " << r.body.size() << " bytes";
    }
  }
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, WinInetKeepsTheConnectionAlive) {
  server_.ExpectRepeatedly("/k", Response::Ok("keep"));
  InetSession session;
  for (int i = 0; i < 3; ++i) EXPECT_EQ("keep", InetGet(session.get(), server_.base_url() + "/k").body);
  auto requests = server_.Requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ(requests[0].connection, requests[2].connection);
  EXPECT_EQ("HTTP/1.1", requests[0].version);
  EXPECT_EQ("tess-harness", requests[0].HeaderValue("User-Agent"));
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, ServesSeveralClientsAtOnce) {
  const int kClients = 3;
  server_.ExpectRepeatedly("/busy", Response::Ok(kBody).Slow(300, 30));
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      if (Download(server_.base_url() + "/busy", dir_.Join("busy" + std::to_string(i))) == S_OK &&
          tess_test::ReadFileBytes(dir_.Join("busy" + std::to_string(i))) == kBody)
        ++good;
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(kClients, good.load());
  EXPECT_EQ(static_cast<size_t>(kClients), server_.RequestCount("/busy"));
  EXPECT_GE(server_.ConnectionCount(), 2);
  server_.VerifyRequests();
}

TEST_F(HttpServerClientTest, VerifyRequestsCatchesWhatTheClientGotWrong) {
  server_.Expect("/PACK/tsman.ui", Response::Ok("manifest"));
  // The client asks for the wrong name, and never for the right one.
  EXPECT_EQ(S_OK, Download(server_.base_url() + "/PACK/tsman.cfg", dir_.Join("m")));
  EXPECT_NONFATAL_FAILURE(server_.VerifyRequests(), "unexpected request: GET /PACK/tsman.cfg");
  EXPECT_NONFATAL_FAILURE(server_.VerifyRequests(),
                          "expected request never made: GET /PACK/tsman.ui");
}

}  // namespace
