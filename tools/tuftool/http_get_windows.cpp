// HttpGet through WinINet, the system's own HTTP client: a direct connection
// (no proxy, as the POSIX build), nothing taken from or put into the URL
// cache, no redirect followed, no cookies, no dialogs.
#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <string>

#include "http_get.h"
#include "http_url.h"
#include "scoped_handle.h"

namespace tess::tuftool {
namespace {

using tess::tuf::FetchResult;

struct InternetTraits {
  using Handle = HINTERNET;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { InternetCloseHandle(h); }
};
using ScopedInternet = tess::Scoped<InternetTraits>;

FetchResult WithStatus(FetchResult::Status status) {
  FetchResult r;
  r.status = status;
  return r;
}

FetchResult Failed(const std::string& reason) {
  FetchResult r = WithStatus(FetchResult::Status::kFailed);
  r.reason = reason;
  return r;
}

// The reason for a WinINet error, in the POSIX build's words where there are
// some.
std::string ErrorText(DWORD error, const std::string& host, const std::string& port) {
  switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case WSAETIMEDOUT:  // what Wine's InternetReadFile fails with when a body stops
      return "the server did not answer in time";
    case ERROR_INTERNET_CANNOT_CONNECT:
      return "no connection to " + host + ":" + port;
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return "the host " + host + " is unknown";
    default:
      return "the connection failed (WinINet error " + std::to_string(error) + ")";
  }
}

// Each wait (connecting, sending, every read) ends after `timeout_ms`.
void SetTimeouts(HINTERNET handle, int timeout_ms) {
  DWORD timeout = static_cast<DWORD>(timeout_ms);
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    InternetSetOptionA(handle, option, &timeout, sizeof timeout);
  }
}

// A header's value as text; empty when the answer has none.
std::string HeaderText(HINTERNET request, DWORD which) {
  char value[64];
  DWORD size = sizeof value;
  if (!HttpQueryInfoA(request, which, value, &size, nullptr)) return {};
  return std::string(value, size);
}

}  // namespace

FetchResult HttpGet(const std::string& url, std::uint64_t max_bytes, int timeout_ms) {
  std::string error;
  const std::optional<HttpUrl> parts = SplitHttpUrl(url, error);
  if (!parts) return Failed(error);
  const std::string &host = parts->host, &port = parts->port, &path = parts->path;
  const long port_number = std::strtol(port.c_str(), nullptr, 10);
  if (port_number < 1 || port_number > 65535 || port.find_first_not_of("0123456789") != std::string::npos) {
    return Failed("the URL " + url + " names no port");
  }

  // The three handles one by one rather than InternetOpenUrlA, so that the
  // timeouts are set on the request itself: with InternetOpenUrlA and the
  // timeouts set on the session only, Wine waited for a silent server's
  // answer until the server closed the connection.
  ScopedInternet session(InternetOpenA("tuftool", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return Failed(ErrorText(GetLastError(), host, port));
  SetTimeouts(session.get(), timeout_ms);
  ScopedInternet connection(InternetConnectA(session.get(), host.c_str(), static_cast<INTERNET_PORT>(port_number),
                                             nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return Failed(ErrorText(GetLastError(), host, port));
  SetTimeouts(connection.get(), timeout_ms);
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
  ScopedInternet request(HttpOpenRequestA(connection.get(), "GET", path.c_str(), nullptr, nullptr, nullptr, flags, 0));
  if (!request) return Failed(ErrorText(GetLastError(), host, port));
  SetTimeouts(request.get(), timeout_ms);
  static const char kHeaders[] = "Accept-Encoding: identity\r\n";
  // Wine reports a wait that reached the receive timeout as
  // ERROR_INTERNET_CONNECTION_ABORTED, not ERROR_INTERNET_TIMEOUT; an abort
  // that ends a wait about that long (the tick counts in steps of some 16 ms)
  // is told as the timeout it is.
  auto wait_failed = [&](ULONGLONG wait_started) {
    DWORD error = GetLastError();
    if (error == ERROR_INTERNET_CONNECTION_ABORTED &&
        GetTickCount64() - wait_started + 500 >= static_cast<ULONGLONG>(timeout_ms)) {
      error = ERROR_INTERNET_TIMEOUT;
    }
    return Failed(ErrorText(error, host, port));
  };
  ULONGLONG wait_started = GetTickCount64();
  if (!HttpSendRequestA(request.get(), kHeaders, sizeof kHeaders - 1, nullptr, 0)) return wait_failed(wait_started);

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return Failed("the response is not HTTP");
  }
  if (status == 404) return WithStatus(FetchResult::Status::kNotFound);
  if (status != 200) return Failed("the server answered " + std::to_string(status));

  // Read as text: the number form of Content-Length is 32 bits wide.
  long long content_length = -1;
  const std::string announced = HeaderText(request.get(), HTTP_QUERY_CONTENT_LENGTH);
  if (!announced.empty()) content_length = std::atoll(announced.c_str());
  if (content_length >= 0 && static_cast<std::uint64_t>(content_length) > max_bytes) {
    return WithStatus(FetchResult::Status::kTooLarge);
  }

  std::string body;
  char buffer[16384];
  for (;;) {
    DWORD read = 0;
    wait_started = GetTickCount64();
    if (!InternetReadFile(request.get(), buffer, sizeof buffer, &read)) return wait_failed(wait_started);
    if (read == 0) break;
    body.append(buffer, read);
    if (body.size() > max_bytes) return WithStatus(FetchResult::Status::kTooLarge);
  }
  // WinINet ends a body that the server cut short without an error.
  if (content_length >= 0 && body.size() != static_cast<std::uint64_t>(content_length)) {
    return Failed("the answer ended after " + std::to_string(body.size()) + " of " + std::to_string(content_length) +
                  " bytes");
  }
  FetchResult r = WithStatus(FetchResult::Status::kOk);
  r.bytes = std::move(body);
  return r;
}

}  // namespace tess::tuftool
