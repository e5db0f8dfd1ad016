/*
 * Builds, on first call, the fixed table of faulty server answers that the fault tests loop over.
 * Each row pairs a label with a function that turns the good file's bytes into the faulty
 * response, the warning text the update should show, and how often the server expects the request.
 * Transport faults (status 404 or 500, truncation, reset, stall) expect the download warning;
 * faults in the content (bytes that are no package, a damaged package, another or a path-climbing
 * stored name) expect the initiation warning.
 */
#include "server_faults.h"

#include "server_tree.h"
#include "update_test_support.h"

namespace update_test {

using tess_http::HttpServer;
using tess_http::Response;

const std::vector<ServerFault>& ServerFaults() {
  // Truncation cuts the body at half its size and the stall sends a quarter before holding; these
  // rows and the reset expect the request at least once, because the client may ask again, while
  // every other row expects it exactly once.
  static const std::vector<ServerFault> faults = {
      {"404", [](const std::string&) { return Response::Status(404); }, kText107, HttpServer::Times::kOnce},
      {"500", [](const std::string&) { return Response::Status(500); }, kText107, HttpServer::Times::kOnce},
      {"truncated", [](const std::string& good) { return Response::Ok(good).Truncated(good.size() / 2); },
       kText107, HttpServer::Times::kAtLeastOnce},
      {"reset before the response", [](const std::string& good) { return Response::Ok(good).ResetBeforeResponse(); },
       kText107, HttpServer::Times::kAtLeastOnce},
      {"stall", [](const std::string& good) { return Response::Ok(good).Slow(good.size() / 4, 8000); }, kText107,
       HttpServer::Times::kAtLeastOnce},
      {"not a package", [](const std::string&) { return Response::Ok(std::string(300, 'x')); }, kText106,
       HttpServer::Times::kOnce},
      {"damaged package", [](const std::string& good) { return Response::Ok(tess_test::Damaged(good)); }, kText106,
       HttpServer::Times::kOnce},
      {"wrong stored name",
       [](const std::string& good) { return Response::Ok(tess_test::WithStoredName(good, "other.dll")); }, kText106,
       HttpServer::Times::kOnce},
      {"hostile stored name",
       [](const std::string& good) { return Response::Ok(tess_test::WithStoredName(good, "..\\..\\evil.dll")); },
       kText106, HttpServer::Times::kOnce},
  };
  // A function-local static, so every caller gets the same vector by reference and the order of
  // rows never changes between tests.
  return faults;
}

}  // namespace update_test
