// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers GET and HEAD from
// a list of expected requests, can play transport faults (truncated body, slow
// or trickling body, reset connection, no answer at all, endless body), serves
// byte ranges when asked to, records every request, and reports any request
// it did not expect and any expected one that never came.
//
// It runs on its own threads (one accepting, one per connection, keep-alive
// honoured), so a test may block its own thread inside a download while the
// server answers. The same code builds for Windows (Winsock) and natively for
// Linux (tools/httpserver).
//
// Usage:
//   tess_http::HttpServer server;                    // listens on a free port
//   server.Expect("/PACK/tsman.ui", tess_http::Response::Ok(bytes));
//   server.Expect("/PACK/a.ui", tess_http::Response::Status(404));
//   server.Allow("/engine.ui", tess_http::Response::Ok(x).Truncated(10));
//   ... download from server.base_url() + "/PACK/tsman.ui" ...
//   server.VerifyRequests();   // gtest failure for unexpected or missing requests
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_message.h"
#include "socket_core.h"

namespace tess_http {

class HttpServer {
 public:
  // How often an expected request may and must come.
  enum class Times {
    kOnce,         // exactly once; a second identical request is unexpected
    kAtLeastOnce,  // one or more times
    kAnyNumber,    // zero or more times (never reported missing)
  };

  // Starts listening on 127.0.0.1 at `port` (0: a free port) and serving at
  // once. When the port cannot be bound, ok() is false and error() says why.
  explicit HttpServer(std::uint16_t port = 0);
  // Stops serving: closes the listener and every open connection, waits for
  // the server's threads. A download still running sees its connection end.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool ok() const { return listener_.valid(); }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT", without a trailing "/".
  std::string base_url() const;

  // Adds an expected request. `path` is matched exactly against the request
  // path; when it holds a "?", the query must match exactly too, otherwise any
  // query matches. Method "" takes GET and HEAD (a HEAD gets the head only).
  // Entries are tried in the order added; an entry that has had its one use is
  // skipped, so two kOnce entries for one path answer the first and second
  // request in turn.
  void Expect(const std::string& path, Response response, Times times = Times::kOnce,
              const std::string& method = "");
  void ExpectRepeatedly(const std::string& path, Response response) {
    Expect(path, std::move(response), Times::kAtLeastOnce);
  }
  void Allow(const std::string& path, Response response) {
    Expect(path, std::move(response), Times::kAnyNumber);
  }

  // Answers requests that no entry takes (for serving a folder). Such requests
  // are recorded but not reported as unexpected. Without a fallback they get
  // 404 and count as unexpected.
  void SetFallback(std::function<Response(const Request&)> fallback);

  // Called with one line per request answered ("GET /a -> 200"), from the
  // server's threads.
  void SetLog(std::function<void(const std::string&)> log);

  // Every request received so far, in arrival order.
  std::vector<Request> Requests() const;
  // Number of requests received for `path` (any query, any method).
  std::size_t RequestCount(const std::string& path) const;
  // Waits until at least `count` requests have arrived; false on timeout.
  bool WaitForRequests(std::size_t count, int timeout_ms) const;
  // Connections accepted so far.
  int ConnectionCount() const;

  // One readable line per problem: unexpected requests, malformed requests,
  // and expected requests that never came (or came too rarely).
  std::vector<std::string> Problems() const;
  // Adds a gtest failure (ADD_FAILURE) listing the problems and every request
  // received, when there are any. Built only into the test harness.
  void VerifyRequests() const;
  // Forgets every entry, request and problem (the connections stay).
  void Clear();

 private:
  struct Entry {
    std::string method;
    std::string path;
    std::string query;
    bool match_query = false;
    Response response;
    Times times = Times::kOnce;
    int uses = 0;
  };

  void AcceptLoop();
  void ServeConnection(tess_net::Socket socket, int number);
  // Records the request and picks its answer: the first entry that takes it,
  // else the fallback, else 404 (noted as an unexpected request).
  Response Answer(const Request& request);
  // Sends `response`; false when the connection must end after it.
  bool Send(tess_net::Socket& socket, const Request& request, const Response& response,
            bool close_after);
  bool SleepUnlessStopping(int ms);
  void Log(const std::string& line);

  tess_net::Socket listener_;
  std::uint16_t port_ = 0;
  std::string error_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Entry> entries_;
  std::vector<Request> requests_;
  std::vector<std::string> problems_;
  std::function<Response(const Request&)> fallback_;
  std::function<void(const std::string&)> log_;
  std::vector<std::thread> connections_;
  int connection_count_ = 0;
};

}  // namespace tess_http
