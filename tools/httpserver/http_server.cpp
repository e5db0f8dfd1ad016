/*
 * Runs a loopback HTTP test server: an accept thread starts one thread per connection, which
 * parses requests one after another from its buffer, answers each from the first matching
 * expectation, else the fallback, else 404, and plays the response's fault while sending. Every
 * request is recorded, so tests can read them, wait for them and collect unmet expectations and
 * unexpected or malformed requests from Problems. mutex_ guards expectations, the record,
 * problems, callbacks and the connection count. Every loop polls stopping_ at least every kPollMs
 * so the destructor can join all threads.
 */
#include "http_server.h"

#include <algorithm>
#include <chrono>

namespace tess_http {

namespace {

// How long the server's threads wait on a socket before they look at the stop
// flag again.
constexpr int kPollMs = 50;
// A client that stops reading for this long loses its connection.
constexpr int kSendTimeoutMs = 30000;

// Sends our FIN and waits briefly for the client's, so that bytes the client
// still had in flight do not turn our close into a reset.
void CloseGracefully(tess_net::Socket& socket) {
  tess_net::ShutdownSend(socket);
  char sink[1024];
  // At most 20 waits of kPollMs, about a second; received bytes are discarded and the loop ends on
  // the client's FIN or an error.
  for (int i = 0; i < 20; ++i) {
    if (tess_net::WaitReadable(socket, kPollMs) != tess_net::Wait::kReady) continue;
    if (tess_net::Receive(socket, sink, sizeof(sink)) <= 0) break;
  }
  socket.Close();
}

std::string RequestLine(const Request& r) { return r.method + " " + r.target; }

}  // namespace

HttpServer::HttpServer(std::uint16_t port) {
  listener_ = tess_net::ListenLoopback(port, &port_, &error_);
  // No thread is started when the listener is invalid.
  if (listener_.valid()) acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  // The flag is set first so every loop ends within about kPollMs.
  stopping_ = true;
  // Joining the acceptor before the swap means no connection thread is added afterwards.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  // Joined outside the lock, because connection threads take mutex_ in Answer and Log.
  for (std::thread& t : connections) t.join();
  listener_.Close();
}

std::string HttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpServer::Expect(const std::string& path, Response response, Times times,
                        const std::string& method) {
  Entry e;
  // A "?" in the path makes the query match exactly; without one any query matches. An empty
  // method matches GET and HEAD.
  std::size_t q = path.find('?');
  e.path = path.substr(0, q);
  e.match_query = q != std::string::npos;
  if (e.match_query) e.query = path.substr(q + 1);
  e.method = method;
  e.response = std::move(response);
  e.times = times;
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(e));
}

void HttpServer::SetFallback(std::function<Response(const Request&)> fallback) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(fallback);
}

void HttpServer::SetLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ = std::move(log);
}

std::vector<Request> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t HttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts by path alone; the query is ignored.
  return static_cast<std::size_t>(std::count_if(
      requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

bool HttpServer::WaitForRequests(std::size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Woken by Answer and by malformed requests; false when the count is not reached within
  // timeout_ms.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return requests_.size() >= count; });
}

int HttpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_count_;
}

std::vector<std::string> HttpServer::Problems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> problems = problems_;
  for (const Entry& e : entries_) {
    // Kinds other than kAnyNumber are reported only when never used, giving lines such as
    // "expected request never made: GET /a (answer 503, fault truncate:10)".
    if (e.uses > 0 || e.times == Times::kAnyNumber) continue;
    std::string what = (e.method.empty() ? std::string("GET") : e.method) + " " + e.path;
    if (e.match_query) what += "?" + e.query;
    problems.push_back("expected request never made: " + what +
                       " (answer " + std::to_string(e.response.status) +
                       (e.response.fault.kind == Fault::kNone
                            ? std::string()
                            : ", fault " + DescribeFault(e.response.fault)) +
                       ")");
  }
  return problems;
}

void HttpServer::Clear() {
  // The connection count, fallback and log callback are kept.
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  requests_.clear();
  problems_.clear();
}

void HttpServer::Log(const std::string& line) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The callback is copied under the lock and called outside it, so it may call back into the
    // server; several connections can call it at once.
    log = log_;
  }
  if (log) log(line);
}

bool HttpServer::SleepUnlessStopping(int ms) {
  // Sleeps in steps of at most kPollMs: 120 ms is 50, 50, 20; false means the server is stopping.
  while (ms > 0 && !stopping_) {
    int step = std::min(ms, kPollMs);
    tess_net::SleepMs(step);
    ms -= step;
  }
  return !stopping_;
}

void HttpServer::AcceptLoop() {
  while (!stopping_) {
    if (tess_net::WaitReadable(listener_, kPollMs) != tess_net::Wait::kReady) continue;
    tess_net::Socket client = tess_net::Accept(listener_);
    if (!client.valid()) continue;
    tess_net::SetSendTimeout(client, kSendTimeoutMs);
    std::lock_guard<std::mutex> lock(mutex_);
    // Connections are numbered from 1 under the lock, matching Request::connection.
    int number = ++connection_count_;
    connections_.emplace_back(
        [this, number](tess_net::Socket s) { ServeConnection(std::move(s), number); },
        std::move(client));
  }
}

void HttpServer::ServeConnection(tess_net::Socket socket, int number) {
  std::string buffer;
  char chunk[16384];
  while (!stopping_) {
    Request request;
    std::size_t consumed = 0;
    std::string error;
    // Parsing runs before reading, so a request already pipelined in the buffer is answered
    // without waiting for more bytes.
    ParseResult parsed = ParseRequest(buffer, &request, &consumed, &error);
    if (parsed == ParseResult::kBad) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        problems_.push_back("malformed request on connection " + std::to_string(number) + ": " +
                            error);
      }
      arrived_.notify_all();
      Log("malformed request: " + error + " -> 400");
      Response bad = Response::Status(400);
      // A bad request always closes the connection after the 400.
      tess_net::SendAll(socket, ResponseHead(bad, static_cast<long long>(bad.body.size()), true) + bad.body);
      CloseGracefully(socket);
      return;
    }
    if (parsed == ParseResult::kIncomplete) {
      tess_net::Wait w = tess_net::WaitReadable(socket, kPollMs);
      // A timeout only loops back to check stopping_.
      if (w == tess_net::Wait::kTimeout) continue;
      long n = w == tess_net::Wait::kReady ? tess_net::Receive(socket, chunk, sizeof(chunk)) : -1;
      if (n <= 0) return;  // the client closed or reset the connection
      buffer.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    // Removes the head and any body, keeping the bytes of the next request.
    buffer.erase(0, consumed);
    request.connection = number;
    // Ranges are applied after matching, so they work for expectations and the fallback alike.
    Response response = ApplyRange(request, Answer(request));
    bool close_after = WantsClose(request);
    Log(RequestLine(request) + " -> " + std::to_string(response.status) +
        (response.fault.kind == Fault::kNone ? "" : " (" + DescribeFault(response.fault) + ")"));
    if (!Send(socket, request, response, close_after)) return;
  }
}

Response HttpServer::Answer(const Request& request) {
  std::function<Response(const Request&)> fallback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    for (Entry& e : entries_) {
      // Expectations are tried in insertion order; the first match wins, so an earlier kAnyNumber
      // entry shadows later ones for the same request.
      if (e.times == Times::kOnce && e.uses > 0) continue;
      if (e.path != request.path) continue;
      if (e.match_query && e.query != request.query) continue;
      if (e.method.empty() ? (request.method != "GET" && request.method != "HEAD")
                           : e.method != request.method)
        continue;
      ++e.uses;
      Response r = e.response;
      arrived_.notify_all();
      return r;
    }
    fallback = fallback_;
    if (!fallback) problems_.push_back("unexpected request: " + RequestLine(request));
  }
  arrived_.notify_all();
  // The fallback runs outside the lock; with none, the request is a problem and gets 404.
  if (fallback) return fallback(request);
  Response r = Response::Status(404);
  return r;
}

// Returns true only when the connection may carry another request.
bool HttpServer::Send(tess_net::Socket& socket, const Request& request, const Response& response,
                      bool close_after) {
  const Fault& fault = response.fault;
  if (fault.kind == Fault::kReset && !fault.send_head) {
    socket.Reset();
    return false;
  }
  if (fault.kind == Fault::kNeverAnswer) {
    // Hold the connection, unanswered, until the client gives up or the
    // server stops.
    char sink[1024];
    while (!stopping_) {
      const tess_net::Wait w = tess_net::WaitReadable(socket, kPollMs);
      if (w == tess_net::Wait::kError) break;
      if (w == tess_net::Wait::kReady && tess_net::Receive(socket, sink, sizeof(sink)) <= 0) break;
    }
    return false;
  }
  // HEAD gets the head with the full Content-Length but no body.
  const bool head_only = request.method == "HEAD";
  const std::string& body = response.body;
  // Truncated and reset responses force "Connection: close" into the head.
  const bool ends_connection =
      close_after || fault.kind == Fault::kTruncatedBody || fault.kind == Fault::kReset;
  if (fault.kind == Fault::kEndlessBody) {
    // No length: the body ends with the connection, which only the client
    // (or the server's stop) ends.
    if (!tess_net::SendAll(socket, ResponseHead(response, -1, true))) return false;
    if (head_only) {
      CloseGracefully(socket);
      return false;
    }
    // The piece repeats the body to exactly chunk bytes: body "ab" with chunk 5 gives "ababa".
    const std::string filler = body.empty() ? std::string(1, 'x') : body;
    std::string piece;
    while (piece.size() < fault.chunk) piece += filler;
    piece.resize(fault.chunk);
    while (tess_net::SendAll(socket, piece)) {
      // With no delay only stopping_ is checked; sending ends when a send fails.
      if (fault.delay_ms > 0 ? !SleepUnlessStopping(fault.delay_ms) : stopping_.load()) break;
    }
    socket.Reset();
    return false;
  }
  // Content-Length is the full body size even when a fault sends less.
  std::string head = ResponseHead(response, static_cast<long long>(body.size()), ends_connection);

  if (head_only) {
    if (!tess_net::SendAll(socket, head)) return false;
    // A HEAD with a reset fault still resets after the head; a truncated HEAD closes gracefully
    // below.
    if (fault.kind == Fault::kReset) {
      socket.Reset();
      return false;
    }
  } else if (fault.kind == Fault::kTruncatedBody || fault.kind == Fault::kReset) {
    // A 1000-byte body with truncate:100 sends the head and 100 bytes and then closes gracefully;
    // reset:100 sends the same, pauses, then resets.
    std::size_t sent = std::min(fault.bytes, body.size());
    if (!tess_net::SendAll(socket, head + body.substr(0, sent))) return false;
    if (fault.kind == Fault::kReset) {
      // Give the bytes a moment to reach the client before the reset discards them.
      SleepUnlessStopping(kPollMs);
      socket.Reset();
      return false;
    }
    CloseGracefully(socket);
    return false;
  } else if (fault.kind == Fault::kSlowBody) {
    if (!tess_net::SendAll(socket, head)) return false;
    // The first piece goes out at once, delays fall between pieces: a 10-byte body in chunks of 4
    // sends 4, 4 and 2 bytes with two delays.
    for (std::size_t at = 0; at < body.size(); at += fault.chunk) {
      if (at > 0 && !SleepUnlessStopping(fault.delay_ms)) return false;
      std::size_t n = std::min(fault.chunk, body.size() - at);
      if (!tess_net::SendAll(socket, body.data() + at, n)) return false;
    }
  } else {
    if (!tess_net::SendAll(socket, head + body)) return false;
  }
  // Closing here covers a client close request or a HEAD with a truncate fault.
  if (ends_connection) {
    CloseGracefully(socket);
    return false;
  }
  return true;
}

}  // namespace tess_http
