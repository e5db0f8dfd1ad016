// The faults of an update server that the engine's fault tables run through
// for each file they cover: HTTP errors, a truncated body, a reset before the
// response, a stall, a file that is no package, a damaged package, a package
// whose entry has another or a hostile name.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "http_server.h"

namespace update_test {

struct ServerFault {
  const char* row;
  // The answer to the faulty request, made from the good file's bytes.
  std::function<tess_http::Response(const std::string& good)> answer;
  // The warning the update shows for it.
  const char* wantText;
  // A reset or a stall may make the download service ask again.
  tess_http::HttpServer::Times times;
};

// Every fault, in a fixed order. Stalls are cut short by a stall limit of two
// seconds (engine_test::FaultTransferPolicies) in the tests that use them.
const std::vector<ServerFault>& ServerFaults();

}  // namespace update_test
