// What tools/httpserver answers: files of one folder, with faults chosen by
// request path. Plain C++ (no platform headers), so it is tested natively.
#pragma once
#include <string>
#include <vector>

#include "http_message.h"

namespace tess_httpserver {

// A fault on one request path, as given on the command line ("PATH=FAULT").
struct FaultRule {
  std::string path;        // request path, matched exactly (query ignored)
  int status = 0;          // "404", "500", ...: answer this status; 0 when a transport fault
  tess_http::Fault fault;  // "truncate[:N]", "slow[:CHUNK:MS]", "reset[:N]"
  bool truncate_half = false;  // "truncate" without N: half of the body
  std::string location;        // "redirect:URL": answer 302 with this Location
  int retry_after = -1;        // "STATUS:retry-after:N": a Retry-After of N seconds
};

// Parses "PATH=FAULT". FAULT is a status code 100..599 (optionally followed by
// ":retry-after:N"), "truncate", "truncate:N", "slow", "slow:CHUNK:MS",
// "trickle", "trickle:MS", "reset", "reset:N", "never", "endless" or
// "redirect:URL". False with *error on bad input.
bool ParseFaultRule(const std::string& text, FaultRule* rule, std::string* error);

// Maps a request path to a file below `root`. The path is percent-decoded;
// anything that could leave the folder or name something odd (".." or "."
// segments, backslashes, ":", control characters, bad escapes) gives false.
bool MapPathToFile(const std::string& root, const std::string& request_path, std::string* file);

// Answers one request: the fault rule for its path if there is one, otherwise
// the file (200, or 206 for a byte range, as web servers do), or 404 when
// there is no such regular file, or 405 for a method other than GET and HEAD.
tess_http::Response Respond(const std::string& root, const std::vector<FaultRule>& rules,
                            const tess_http::Request& request);

}  // namespace tess_httpserver
