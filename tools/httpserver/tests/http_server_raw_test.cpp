// The test HTTP server as a raw socket client sees it: keep-alive, pipelining,
// several connections, the faults byte for byte, request recording and the
// unexpected/missing request report. Runs natively (sanitizers) and under Wine.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "http_server.h"
#include "socket_core.h"

#ifdef _WIN32
#include "wine_check.h"
#endif

using tess_http::HttpServer;
using tess_http::Response;

namespace {

// What a client read from one connection until the server's reply ended.
struct Reply {
  std::string head;     // status line and headers, up to the empty line
  std::string body;     // bytes after the head (all that arrived)
  // Stays 0 when no complete head arrived, as after a reset before any response.
  int status = 0;
  // Stays -1 when the head has no Content-Length, as with an endless body.
  long content_length = -1;
  bool reset = false;   // the connection ended with an error (RST)
  bool closed = false;  // the connection ended normally (FIN)
};

// Reads one response: its head, then Content-Length bytes of body (or, for a
// HEAD request, none), stopping early when the connection ends.
Reply ReadReply(tess_net::Socket& s, std::string* pending, bool head_request = false) {
  // pending carries bytes read past one reply into the next call. Pipelined replies that arrive in
  // one recv need this.
  Reply r;
  char buf[4096];
  auto fill = [&]() -> bool {
    // Each wait allows 10 s. When it passes, the read ends with neither reset nor closed set, so a
    // silent server cannot hang the test.
    if (tess_net::WaitReadable(s, 10000) != tess_net::Wait::kReady) return false;
    long n = tess_net::Receive(s, buf, sizeof(buf));
    if (n < 0) r.reset = true;
    if (n == 0) r.closed = true;
    if (n <= 0) return false;
    pending->append(buf, static_cast<size_t>(n));
    return true;
  };
  size_t end;
  while ((end = pending->find("\r\n\r\n")) == std::string::npos)
    if (!fill()) {
      // Without a complete head, status stays 0 and body holds whatever partial bytes came.
      r.body = *pending;
      return r;
    }
  r.head = pending->substr(0, end + 4);
  pending->erase(0, end + 4);
  // The code starts at index 9 of "HTTP/1.1 200 OK", and atoi stops at the following space.
  r.status = std::atoi(r.head.c_str() + 9);
  size_t cl = r.head.find("Content-Length: ");
  // Matches the exact spelling the server writes; 16 is the length of "Content-Length: ", so
  // "Content-Length: 10" gives 10.
  if (cl != std::string::npos) r.content_length = std::atol(r.head.c_str() + cl + 16);
  // HEAD replies and replies without a length read no body, and any bytes after the head stay in
  // pending.
  size_t want = head_request || r.content_length < 0 ? 0 : static_cast<size_t>(r.content_length);
  // Stops once enough bytes are in or the connection ends. A 1000-byte body truncated to 300 ends
  // here with 300 bytes and closed set.
  while (pending->size() < want && fill()) {
  }
  // Only the announced length is taken; any surplus belongs to the next reply and stays in
  // pending.
  r.body = pending->substr(0, std::min(want, pending->size()));
  pending->erase(0, r.body.size());
  return r;
}

// Reads until the server ends the connection; true for an ordinary end (FIN).
bool EndsCleanly(tess_net::Socket& s) {
  char buf[256];
  for (;;) {
    // A timeout counts as not clean, as does a read error; any data still arriving is read and
    // dropped.
    if (tess_net::WaitReadable(s, 10000) != tess_net::Wait::kReady) return false;
    long n = tess_net::Receive(s, buf, sizeof(buf));
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

// Wine 8 hands a connection reset to recv() as an ordinary end of stream (0),
// where Linux and Windows report an error; a native client (Linux) sees the
// reset that the server sends under Wine. Under Wine the tests therefore
// accept either end for a reset; natively they insist on the error.
bool ResetMayLookLikeAnEnd() {
#ifdef _WIN32
  return tess_test::RunningOnWine();
#else
  return false;
#endif
}

std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

class RawServerTest : public ::testing::Test {
 protected:
  // Each test gets a fresh server on a free port. If it could not bind, the test stops here with
  // the reason.
  void SetUp() override { ASSERT_TRUE(server_.ok()) << server_.error(); }
  tess_net::Socket Connect() {
    tess_net::Socket s = tess_net::ConnectLoopback(server_.port());
    // EXPECT rather than ASSERT, since this helper returns a value.
    EXPECT_TRUE(s.valid());
    return s;
  }
  HttpServer server_;
};

TEST_F(RawServerTest, BaseUrlNamesLoopbackAndPort) {
  EXPECT_NE(0, server_.port());
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(server_.port()), server_.base_url());
}

// Connections are numbered from 1, so both requests carrying 1 shows they shared the single
// accepted connection.
TEST_F(RawServerTest, KeepAliveAnswersSeveralRequestsOnOneConnection) {
  server_.Expect("/a", Response::Ok("first"));
  server_.Expect("/b", Response::Ok("second body"));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/a")));
  Reply a = ReadReply(s, &pending);
  ASSERT_TRUE(tess_net::SendAll(s, Get("/b")));
  Reply b = ReadReply(s, &pending);
  EXPECT_EQ(200, a.status) << a.head;
  EXPECT_EQ("first", a.body);
  EXPECT_NE(std::string::npos, a.head.find("Connection: keep-alive")) << a.head;
  EXPECT_EQ("second body", b.body);
  EXPECT_EQ(1, server_.ConnectionCount());
  auto requests = server_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(1, requests[0].connection);
  EXPECT_EQ(1, requests[1].connection);
  server_.VerifyRequests();
}

TEST_F(RawServerTest, PipelinedRequestsAreAnsweredInOrder) {
  server_.Expect("/one", Response::Ok("1"));
  server_.Expect("/two", Response::Ok("22"));
  tess_net::Socket s = Connect();
  std::string pending;
  // Both requests go out in one write before any reply is read; the second reply may arrive in the
  // same recv, and pending keeps it for the next ReadReply.
  ASSERT_TRUE(tess_net::SendAll(s, Get("/one") + Get("/two")));
  EXPECT_EQ("1", ReadReply(s, &pending).body);
  EXPECT_EQ("22", ReadReply(s, &pending).body);
  server_.VerifyRequests();
}

TEST_F(RawServerTest, ClosesWhenTheClientAsks) {
  const struct {
    const char* name;
    std::string request;
  } cases[] = {
      {"Connection: close", Get("/c", "Connection: close\r\n")},
      {"HTTP/1.0", "GET /c HTTP/1.0\r\n\r\n"},
      {"HTTP/1.0, close token among others", "GET /c HTTP/1.0\r\nConnection: foo, close\r\n\r\n"},
  };
  // Each case runs on a fresh connection after Clear. The reply must say "Connection: close", and
  // the server must then end with FIN, not a reset.
  for (const auto& c : cases) {
    server_.Clear();
    server_.Expect("/c", Response::Ok("bye"));
    tess_net::Socket s = Connect();
    std::string pending;
    ASSERT_TRUE(tess_net::SendAll(s, c.request)) << c.name;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ("bye", r.body) << c.name;
    EXPECT_NE(std::string::npos, r.head.find("Connection: close")) << c.name << "\n" << r.head;
    EXPECT_TRUE(EndsCleanly(s)) << c.name;
    server_.VerifyRequests();
  }
  // HTTP/1.0 with keep-alive stays open for a second request.
  server_.Clear();
  server_.ExpectRepeatedly("/k", Response::Ok("k"));
  tess_net::Socket s = Connect();
  std::string pending;
  // The token is sent in mixed case, and the connection must still stay open for the second
  // request.
  const std::string keep = "GET /k HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n";
  ASSERT_TRUE(tess_net::SendAll(s, keep));
  EXPECT_EQ("k", ReadReply(s, &pending).body);
  ASSERT_TRUE(tess_net::SendAll(s, keep));
  EXPECT_EQ("k", ReadReply(s, &pending).body);
  EXPECT_EQ(2u, server_.RequestCount("/k"));
}

TEST_F(RawServerTest, HeadGetsTheHeadOnly) {
  server_.ExpectRepeatedly("/file", Response::Ok("0123456789"));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, "HEAD /file HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The head still announces all 10 bytes, and ReadReply is told not to read a body, so the next
  // GET's answer must start directly after the head.
  Reply head = ReadReply(s, &pending, true);
  EXPECT_EQ(200, head.status);
  EXPECT_EQ(10, head.content_length);
  EXPECT_EQ("", head.body);
  // The next answer on the connection starts right after the head.
  ASSERT_TRUE(tess_net::SendAll(s, Get("/file")));
  EXPECT_EQ("0123456789", ReadReply(s, &pending).body);
  auto requests = server_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("HEAD", requests[0].method);
  EXPECT_EQ("GET", requests[1].method);
  server_.VerifyRequests();
}

TEST_F(RawServerTest, StatusesAndFaultsReachTheClientAsDescribed) {
  const std::string body(1000, 'x');
  const struct {
    const char* name;
    Response response;
    int want_status;        // 0: no response head at all
    size_t want_body;       // bytes of body received
    bool want_reset;        // connection ended by RST
    bool want_closed;       // connection ended by FIN right after
  } cases[] = {
      {"plain 200", Response::Ok(body), 200, 1000, false, false},
      {"404", Response::Status(404), 404, std::string("404 Not Found\n").size(), false, false},
      {"500", Response::Status(500), 500, std::string("500 Internal Server Error\n").size(), false,
       false},
      {"truncated", Response::Ok(body).Truncated(300), 200, 300, false, true},
      {"truncated to nothing", Response::Ok(body).Truncated(0), 200, 0, false, true},
      {"slow", Response::Ok(body).Slow(100, 5), 200, 1000, false, false},
      {"reset before response", Response::Ok(body).ResetBeforeResponse(), 0, 0, true, false},
  };
  // Clear drops the previous case's entries and requests, and each case opens its own connection.
  for (const auto& c : cases) {
    server_.Clear();
    server_.Expect("/f", c.response);
    tess_net::Socket s = Connect();
    std::string pending;
    ASSERT_TRUE(tess_net::SendAll(s, Get("/f"))) << c.name;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(c.want_status, r.status) << c.name << "\n" << r.head;
    EXPECT_EQ(c.want_body, r.body.size()) << c.name;
    if (c.want_status) {
      // Content-Length always names the whole body, even when fewer bytes follow: the truncated
      // case announces 1000 and sends 300.
      EXPECT_EQ(static_cast<long>(c.response.body.size()), r.content_length) << c.name;
    }
    // A response with no fault must leave the connection usable, so a second entry is added on the
    // fly and asked for on the same socket.
    if (!c.want_reset && !c.want_closed) {
      // Still open: a second request on the same connection is answered.
      server_.Expect("/again", Response::Ok("again"));
      ASSERT_TRUE(tess_net::SendAll(s, Get("/again"))) << c.name;
      EXPECT_EQ("again", ReadReply(s, &pending).body) << c.name;
    } else if (c.want_closed) {
      // The FIN usually ends ReadReply's read already; otherwise EndsCleanly reads on until it
      // arrives.
      EXPECT_TRUE(r.closed || EndsCleanly(s)) << c.name;
    } else if (!ResetMayLookLikeAnEnd()) {
      EXPECT_TRUE(r.reset) << c.name << ": expected a reset";
    } else {
      EXPECT_TRUE(r.reset || r.closed) << c.name << ": expected the connection to end";
    }
    server_.VerifyRequests();
  }
}

TEST_F(RawServerTest, RedirectsAndRetryAfterCarryTheirHeaders) {
  const struct {
    const char* name;
    Response response;
    int want_status;
    const char* want_header;
  } cases[] = {
      {"302", Response::Redirect(302, "http://127.0.0.1:9/elsewhere"), 302,
       "Location: http://127.0.0.1:9/elsewhere\r\n"},
      {"301", Response::Redirect(301, "/here"), 301, "Location: /here\r\n"},
      {"503 with Retry-After", Response::Status(503).RetryAfter(2), 503, "Retry-After: 2\r\n"},
      {"429 with Retry-After", Response::Status(429).RetryAfter(0), 429, "Retry-After: 0\r\n"},
  };
  for (const auto& c : cases) {
    server_.Clear();
    server_.Expect("/f", c.response);
    tess_net::Socket s = Connect();
    std::string pending;
    ASSERT_TRUE(tess_net::SendAll(s, Get("/f"))) << c.name;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(c.want_status, r.status) << c.name << "\n" << r.head;
    // The wanted header includes its CRLF, so "Retry-After: 2" cannot match a longer value such as
    // "Retry-After: 20".
    EXPECT_NE(std::string::npos, r.head.find(c.want_header)) << c.name << "\n" << r.head;
    server_.VerifyRequests();
  }
}

TEST_F(RawServerTest, RangesAreAnsweredWithPartialContent) {
  const std::string body = "0123456789";
  const struct {
    const char* name;
    const char* range;  // the Range header's value; "" none
    int want_status;
    const char* want_body;
    const char* want_content_range;  // "" none
  } cases[] = {
      {"no range", "", 200, "0123456789", ""},
      {"from 4 to the end", "bytes=4-", 206, "456789", "bytes 4-9/10"},
      {"from 0", "bytes=0-", 206, "0123456789", "bytes 0-9/10"},
      {"2 to 4", "bytes=2-4", 206, "234", "bytes 2-4/10"},
      {"last byte past the end", "bytes=8-20", 206, "89", "bytes 8-9/10"},
      {"starts past the end", "bytes=10-", 416, nullptr, "bytes */10"},
      {"suffix range: ignored", "bytes=-3", 200, "0123456789", ""},
      {"two ranges: ignored", "bytes=0-1,4-5", 200, "0123456789", ""},
      {"other unit: ignored", "items=1-", 200, "0123456789", ""},
  };
  for (const auto& c : cases) {
    server_.Clear();
    server_.Expect("/f", Response::Ok(body).AcceptRanges());
    tess_net::Socket s = Connect();
    std::string pending;
    // An empty range string means no Range header is sent.
    const std::string extra = *c.range ? std::string("Range: ") + c.range + "\r\n" : std::string();
    ASSERT_TRUE(tess_net::SendAll(s, Get("/f", extra))) << c.name;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(c.want_status, r.status) << c.name << "\n" << r.head;
    if (c.want_body) {
      EXPECT_EQ(c.want_body, r.body) << c.name;
    }
    const std::string want_range =
        *c.want_content_range ? std::string("Content-Range: ") + c.want_content_range + "\r\n" : "Content-Range:";
    EXPECT_EQ(*c.want_content_range != 0, r.head.find(want_range) != std::string::npos) << c.name << "\n" << r.head;
    // A 416 is not checked for Accept-Ranges; every other case must announce it.
    if (c.want_status != 416) {
      EXPECT_NE(std::string::npos, r.head.find("Accept-Ranges: bytes\r\n")) << c.name;
    }
    server_.VerifyRequests();
  }
  // Without AcceptRanges a Range header changes nothing.
  server_.Clear();
  server_.Expect("/plain", Response::Ok(body));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/plain", "Range: bytes=4-\r\n")));
  Reply r = ReadReply(s, &pending);
  EXPECT_EQ(200, r.status);
  EXPECT_EQ(body, r.body);
}

TEST_F(RawServerTest, AResetBodyCanBeFetchedAgainFromWhereItBroke) {
  const std::string body(5000, 'r');
  // Both entries are kOnce, so the first request gets the reset after 3000 bytes and the retry
  // gets the plain answer.
  server_.Expect("/big", Response::Ok(body).AcceptRanges().ResetAfter(3000));
  server_.Expect("/big", Response::Ok(body).AcceptRanges());
  {
    tess_net::Socket s = Connect();
    std::string pending;
    ASSERT_TRUE(tess_net::SendAll(s, Get("/big")));
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(200, r.status);
    EXPECT_GE(3000u, r.body.size());
  }
  tess_net::Socket s = Connect();
  std::string pending;
  // Resuming at 3000 of 5000 must give 206 with the remaining 2000 bytes and "bytes
  // 3000-4999/5000".
  ASSERT_TRUE(tess_net::SendAll(s, Get("/big", "Range: bytes=3000-\r\n")));
  Reply r = ReadReply(s, &pending);
  EXPECT_EQ(206, r.status) << r.head;
  EXPECT_EQ(2000u, r.body.size());
  EXPECT_NE(std::string::npos, r.head.find("Content-Range: bytes 3000-4999/5000\r\n")) << r.head;
  const std::vector<tess_http::Request> requests = server_.Requests();
  ASSERT_EQ(2u, requests.size());
  // The records show the first request had no Range and the second asked for exactly the resume
  // point.
  EXPECT_FALSE(requests[0].HasHeader("Range"));
  EXPECT_EQ("bytes=3000-", requests[1].HeaderValue("Range"));
  server_.VerifyRequests();
}

TEST_F(RawServerTest, NeverAnswerHoldsTheConnectionSilent) {
  server_.Expect("/silent", Response::Ok("never sent").NeverAnswer());
  tess_net::Socket s = Connect();
  ASSERT_TRUE(tess_net::SendAll(s, Get("/silent")));
  // The test waits until the server has the request, so the 500 ms of silence below measures the
  // server, not the request still in transit.
  ASSERT_TRUE(server_.WaitForRequests(1, 5000));
  EXPECT_EQ(tess_net::Wait::kTimeout, tess_net::WaitReadable(s, 500)) << "no byte, and the connection stays open";
  server_.VerifyRequests();
}

TEST_F(RawServerTest, TrickleSendsOneByteAtATime) {
  // At one byte every 20 ms, the 6 bytes take about 120 ms; ReadReply's loop gathers them read by
  // read.
  server_.Expect("/t", Response::Ok("abcdef").Trickle(20));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/t")));
  // The head comes first; each later read sees at most one new byte.
  Reply r = ReadReply(s, &pending);
  EXPECT_EQ(200, r.status);
  EXPECT_EQ("abcdef", r.body);
  EXPECT_EQ(6, r.content_length);
}

TEST_F(RawServerTest, EndlessBodyNeverEnds) {
  server_.Expect("/e", Response::Ok("endless ").Endless(1000));
  tess_net::Socket s = Connect();
  ASSERT_TRUE(tess_net::SendAll(s, Get("/e")));
  std::string received;
  char buf[8192];
  // 200000 bytes is many times the 8-byte body repeated, well past any length a finite body could
  // have.
  while (received.size() < 200000) {
    ASSERT_EQ(tess_net::Wait::kReady, tess_net::WaitReadable(s, 10000));
    const long n = tess_net::Receive(s, buf, sizeof buf);
    ASSERT_GT(n, 0) << "the body goes on";
    received.append(buf, static_cast<size_t>(n));
  }
  const size_t head_end = received.find("\r\n\r\n");
  ASSERT_NE(std::string::npos, head_end);
  const std::string head = received.substr(0, head_end);
  // With no length announced and "Connection: close", the client cannot find an end except by
  // closing.
  EXPECT_EQ(std::string::npos, head.find("Content-Length")) << head;
  EXPECT_NE(std::string::npos, head.find("Connection: close")) << head;
  EXPECT_EQ("endless endless ", received.substr(head_end + 4, 16));
  s.Close();  // the client gives up; the server's thread ends
  server_.VerifyRequests();
}

TEST_F(RawServerTest, ResetAfterPartOfTheBodyNeverDeliversTheWholeBody) {
  // The server sends a reset after 100 of the 5000 bytes.
  server_.Expect("/r", Response::Ok(std::string(5000, 'y')).ResetAfter(100));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/r")));
  Reply r = ReadReply(s, &pending);
  // Depending on timing the client may lose the bytes before the reset.
  EXPECT_LE(r.body.size(), 100u);
  // When ReadReply stopped without seeing the reset, EndsCleanly reads on and must not find a FIN.
  // Under Wine a reset may look like a FIN, so the check is skipped there.
  if (!r.reset && !ResetMayLookLikeAnEnd()) {
    EXPECT_FALSE(EndsCleanly(s)) << "expected a reset, got an ordinary end";
  }
  server_.VerifyRequests();
}

TEST_F(RawServerTest, SeveralConnectionsAtOnce) {
  const int kConnections = 4;
  // Two bytes every 5 ms keeps each 6-byte transfer going for a while, and all four requests go
  // out before any reply is read, so the transfers are in flight at the same time.
  server_.ExpectRepeatedly("/x", Response::Ok("shared").Slow(2, 5));
  std::vector<tess_net::Socket> sockets;
  for (int i = 0; i < kConnections; ++i) sockets.push_back(Connect());
  for (auto& s : sockets) ASSERT_TRUE(tess_net::SendAll(s, Get("/x")));
  for (auto& s : sockets) {
    std::string pending;
    EXPECT_EQ("shared", ReadReply(s, &pending).body);
  }
  EXPECT_EQ(kConnections, server_.ConnectionCount());
  EXPECT_EQ(static_cast<size_t>(kConnections), server_.RequestCount("/x"));
  server_.VerifyRequests();
}

TEST_F(RawServerTest, RecordsMethodPathQueryAndHeaders) {
  server_.Expect("/PACK/tsman.ui", Response::Ok("m"));
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/PACK/tsman.ui?v=2&x", "User-Agent: tester\r\nX-Empty:\r\n")));
  ReadReply(s, &pending);
  auto requests = server_.Requests();
  ASSERT_EQ(1u, requests.size());
  const auto& r = requests[0];
  EXPECT_EQ("GET", r.method);
  EXPECT_EQ("/PACK/tsman.ui?v=2&x", r.target);
  EXPECT_EQ("/PACK/tsman.ui", r.path);
  EXPECT_EQ("v=2&x", r.query);
  EXPECT_EQ("HTTP/1.1", r.version);
  // A lowercase lookup finds "User-Agent", so header names are matched without regard to case.
  // "X-Empty:" with no value is recorded as present and empty.
  EXPECT_EQ("tester", r.HeaderValue("user-agent"));
  EXPECT_TRUE(r.HasHeader("X-Empty"));
  EXPECT_EQ("", r.HeaderValue("X-Empty"));
  EXPECT_FALSE(r.HasHeader("Cookie"));
  server_.VerifyRequests();
}

TEST_F(RawServerTest, MatchesQueriesOnlyWhenTheEntryNamesOne) {
  // The first entry names a query, so only "a=1" matches it; "/any" names none, so any query or no
  // query matches.
  server_.Expect("/q?a=1", Response::Ok("exact"));
  server_.Allow("/any", Response::Ok("any"));
  const struct {
    const char* target;
    int want_status;
    const char* want_body;
  } cases[] = {
      {"/q?a=2", 404, nullptr},
      {"/q", 404, nullptr},
      {"/q?a=1", 200, "exact"},
      {"/any?whatever=1", 200, "any"},
      {"/any", 200, "any"},
  };
  tess_net::Socket s = Connect();
  std::string pending;
  for (const auto& c : cases) {
    ASSERT_TRUE(tess_net::SendAll(s, Get(c.target))) << c.target;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(c.want_status, r.status) << c.target;
    if (c.want_body) {
      EXPECT_EQ(c.want_body, r.body) << c.target;
    }
  }
  auto problems = server_.Problems();
  ASSERT_EQ(2u, problems.size());
  // Problems come in arrival order and show the full target, query included.
  EXPECT_EQ("unexpected request: GET /q?a=2", problems[0]);
  EXPECT_EQ("unexpected request: GET /q", problems[1]);
}

TEST_F(RawServerTest, OneShotAndRepeatableEntries) {
  // Two one-shot entries for one path answer the first and second request.
  server_.Expect("/p", Response::Status(500));
  server_.Expect("/p", Response::Ok("ok now"));
  tess_net::Socket s = Connect();
  std::string pending;
  // Each one-shot entry answers once, in the order added, so the third request finds no entry and
  // gets 404, the only problem reported.
  const int want[] = {500, 200, 404};
  for (int status : want) {
    ASSERT_TRUE(tess_net::SendAll(s, Get("/p")));
    EXPECT_EQ(status, ReadReply(s, &pending).status);
  }
  auto problems = server_.Problems();
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("unexpected request: GET /p", problems[0]);
}

TEST_F(RawServerTest, ReportsExpectedRequestsThatNeverCame) {
  const struct {
    const char* name;
    HttpServer::Times times;
    int requests;
    bool want_problem;
  } cases[] = {
      {"once, never", HttpServer::Times::kOnce, 0, true},
      {"once, once", HttpServer::Times::kOnce, 1, false},
      {"at least once, never", HttpServer::Times::kAtLeastOnce, 0, true},
      {"at least once, three times", HttpServer::Times::kAtLeastOnce, 3, false},
      {"any number, never", HttpServer::Times::kAnyNumber, 0, false},
      {"any number, twice", HttpServer::Times::kAnyNumber, 2, false},
  };
  for (const auto& c : cases) {
    server_.Clear();
    server_.Expect("/e", Response::Ok("e"), c.times);
    tess_net::Socket s = Connect();
    std::string pending;
    for (int i = 0; i < c.requests; ++i) {
      ASSERT_TRUE(tess_net::SendAll(s, Get("/e"))) << c.name;
      EXPECT_EQ(200, ReadReply(s, &pending).status) << c.name;
    }
    auto problems = server_.Problems();
    EXPECT_EQ(c.want_problem ? 1u : 0u, problems.size()) << c.name;
    if (c.want_problem && !problems.empty()) {
      // The method "" entry is reported as GET, with the status it would have answered.
      EXPECT_EQ("expected request never made: GET /e (answer 200)", problems[0]) << c.name;
    }
  }
}

TEST_F(RawServerTest, VerifyRequestsFailsTheTestOnUnexpectedOrMissingRequests) {
  server_.Expect("/wanted", Response::Ok("w"));
  // EXPECT_NONFATAL_FAILURE from gtest-spi catches the ADD_FAILURE inside VerifyRequests and
  // checks that its text contains this line; before any request, /wanted is missing.
  EXPECT_NONFATAL_FAILURE(server_.VerifyRequests(), "expected request never made: GET /wanted");
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/wanted") + Get("/stray")));
  EXPECT_EQ(200, ReadReply(s, &pending).status);
  EXPECT_EQ(404, ReadReply(s, &pending).status);
  // /wanted has had its one use, so the only problem left is the stray request.
  EXPECT_NONFATAL_FAILURE(server_.VerifyRequests(), "unexpected request: GET /stray");
  server_.Clear();
  server_.VerifyRequests();  // nothing left to report
}

TEST_F(RawServerTest, MethodRestrictedEntries) {
  server_.Expect("/m", Response::Ok("posted"), HttpServer::Times::kOnce, "POST");
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/m")));
  EXPECT_EQ(404, ReadReply(s, &pending).status);
  // The 3-byte body is announced by Content-Length, and the entry answers only POST; the GET
  // before it on the same connection found no entry and got 404.
  ASSERT_TRUE(tess_net::SendAll(s, "POST /m HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"));
  EXPECT_EQ("posted", ReadReply(s, &pending).body);
  auto problems = server_.Problems();
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("unexpected request: GET /m", problems[0]);
}

TEST_F(RawServerTest, MalformedRequestsGet400AndAreReported) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no target", "GET\r\n\r\n"},
      {"relative target", "GET x HTTP/1.1\r\n\r\n"},
      {"unknown version", "GET / HTTP/2.0\r\n\r\n"},
      {"header without colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n"},
      {"chunked request body", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
      {"bad Content-Length", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
      {"head too long", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a')},
  };
  for (const auto& c : cases) {
    server_.Clear();
    tess_net::Socket s = Connect();
    std::string pending;
    ASSERT_TRUE(tess_net::SendAll(s, c.bytes)) << c.name;
    Reply r = ReadReply(s, &pending);
    EXPECT_EQ(400, r.status) << c.name;
    auto problems = server_.Problems();
    ASSERT_EQ(1u, problems.size()) << c.name;
    // A malformed request gets 400 and one problem starting "malformed request", and it is never
    // added to Requests().
    EXPECT_EQ(0u, problems[0].find("malformed request")) << c.name << ": " << problems[0];
    EXPECT_TRUE(server_.Requests().empty()) << c.name;
  }
}

TEST_F(RawServerTest, FallbackAnswersWhatNoEntryTakes) {
  server_.Expect("/entry", Response::Ok("from entry"));
  server_.SetFallback([](const tess_http::Request& r) { return Response::Ok("fallback " + r.path); });
  tess_net::Socket s = Connect();
  std::string pending;
  ASSERT_TRUE(tess_net::SendAll(s, Get("/entry") + Get("/other")));
  EXPECT_EQ("from entry", ReadReply(s, &pending).body);
  EXPECT_EQ("fallback /other", ReadReply(s, &pending).body);
  server_.VerifyRequests();
}

TEST_F(RawServerTest, WaitForRequestsSeesRequestsFromAnotherThread) {
  server_.Expect("/w", Response::Ok("w"));
  // With no client yet, a 50 ms wait must run out and return false.
  EXPECT_FALSE(server_.WaitForRequests(1, 50));
  tess_net::Socket s = Connect();
  ASSERT_TRUE(tess_net::SendAll(s, Get("/w")));
  EXPECT_TRUE(server_.WaitForRequests(1, 10000));
}

TEST(HttpServerLifetime, StopsWithIdleAndBusyConnectionsOpen) {
  // Both sockets are declared outside the block so they outlive the server and see how its
  // shutdown ends their connections.
  tess_net::Socket idle, busy;
  {
    HttpServer server;
    ASSERT_TRUE(server.ok());
    // 100000 bytes at 10 bytes every 50 ms would take about 500 s. The destructor at the block's
    // end must return anyway, ending this transfer.
    server.Expect("/slow", Response::Ok(std::string(100000, 's')).Slow(10, 50));
    idle = tess_net::ConnectLoopback(server.port());
    busy = tess_net::ConnectLoopback(server.port());
    ASSERT_TRUE(tess_net::SendAll(busy, Get("/slow")));
    ASSERT_TRUE(server.WaitForRequests(1, 10000));
  }  // must return although a transfer would take minutes
  char buf[4096];
  long n;
  // The busy connection must reach an end, either 0 or an error, rather than keep delivering
  // bytes.
  while ((n = tess_net::Receive(busy, buf, sizeof(buf))) > 0) {
  }
  EXPECT_LE(n, 0);
}

TEST(HttpServerLifetime, FixedPortThatIsTakenIsReported) {
  HttpServer first;
  ASSERT_TRUE(first.ok());
  // The second server asks for the first one's port, so its bind must fail, and its error must
  // name that port.
  HttpServer second(first.port());
  EXPECT_FALSE(second.ok());
  EXPECT_NE(std::string::npos, second.error().find(std::to_string(first.port())))
      << second.error();
}

TEST(HttpMessage, ParseRequestCases) {
  const struct {
    const char* name;
    std::string bytes;
    tess_http::ParseResult want;
    size_t want_consumed;
  } cases[] = {
      {"complete", "GET / HTTP/1.1\r\n\r\n", tess_http::ParseResult::kComplete, 18},
      {"head not ended", "GET / HTTP/1.1\r\nHost: a\r\n", tess_http::ParseResult::kIncomplete, 0},
      {"body not all there", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
       tess_http::ParseResult::kIncomplete, 0},
      {"body there, next request follows", "GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET",
       tess_http::ParseResult::kComplete, 39},
      {"two spaces in target", "GET /a b HTTP/1.1\r\n\r\n", tess_http::ParseResult::kBad, 0},
      {"control character in target", "GET /a\x01 HTTP/1.1\r\n\r\n", tess_http::ParseResult::kBad,
       0},
      {"bad method token", "G(T / HTTP/1.1\r\n\r\n", tess_http::ParseResult::kBad, 0},
  };
  for (const auto& c : cases) {
    tess_http::Request r;
    size_t consumed = 0;
    std::string error;
    EXPECT_EQ(c.want, tess_http::ParseRequest(c.bytes, &r, &consumed, &error)) << c.name;
    EXPECT_EQ(c.want_consumed, consumed) << c.name;
    if (c.want == tess_http::ParseResult::kBad) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

}  // namespace
