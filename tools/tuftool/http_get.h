// A plain HTTP/1.1 GET for the command-line client: one request per
// connection, the body never longer than a bound. POSIX sockets natively
// (http_get_posix.cpp), WinINet on Windows (http_get_windows.cpp); the engine
// brings its own transfer.
#pragma once
#include <cstdint>
#include <string>

#include "client_interfaces.h"

namespace tess::tuftool {

// Fetches "http://HOST[:PORT]/PATH". 200 gives the body (kOk), 404 kNotFound,
// a body (announced or sent) longer than `max_bytes` kTooLarge, anything else
// kFailed with the reason. Each wait for the server ends after `timeout_ms`.
tess::tuf::FetchResult HttpGet(const std::string& url, std::uint64_t max_bytes, int timeout_ms = 30000);

}  // namespace tess::tuftool
