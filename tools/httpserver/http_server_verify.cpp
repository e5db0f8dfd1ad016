// The gtest side of HttpServer, kept apart so that the server itself also
// builds into tools/httpserver without GoogleTest.
#include <gtest/gtest.h>

#include "http_server.h"

namespace tess_http {

void HttpServer::VerifyRequests() const {
  std::vector<std::string> problems = Problems();
  if (problems.empty()) return;
  std::string message = "test HTTP server " + base_url() + ":\n";
  for (const std::string& p : problems) message += "  " + p + "\n";
  message += "requests received:\n";
  std::vector<Request> requests = Requests();
  for (const Request& r : requests)
    message += "  [conn " + std::to_string(r.connection) + "] " + r.method + " " + r.target + "\n";
  if (requests.empty()) message += "  (none)\n";
  ADD_FAILURE() << message;
}

}  // namespace tess_http
