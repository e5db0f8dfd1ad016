// tools/httpserver's folder serving and fault options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folder_responder.h"

using tess_httpserver::FaultRule;

namespace {

// Percent escapes are decoded before the checks, so "%2e%2e" is refused like "..", "%5c" like a
// backslash, and "%00" as well. Escapes that are invalid ("%zz") or cut short ("%2") are refused.
// So are the bare "/", a "." segment, a drive-like "c:" segment, and any path not starting with
// "/". Repeated slashes collapse: "//double//slash" maps to root/double/slash.
TEST(FolderResponder, MapPathToFileKeepsInsideTheFolder) {
  const struct {
    const char* path;
    bool want_ok;
    const char* want_file;
  } cases[] = {
      {"/PACK/tsman.ui", true, "root/PACK/tsman.ui"},
      {"/a%20b.txt", true, "root/a b.txt"},
      {"//double//slash", true, "root/double/slash"},
      {"/", false, nullptr},
      {"/../secret", false, nullptr},
      {"/PACK/../../secret", false, nullptr},
      {"/%2e%2e/secret", false, nullptr},
      {"/./x", false, nullptr},
      {"/a\\..\\b", false, nullptr},
      {"/a%5cb", false, nullptr},
      {"/c:/windows", false, nullptr},
      {"/nul%00byte", false, nullptr},
      {"/bad%zzescape", false, nullptr},
      {"/cut%2", false, nullptr},
      {"relative", false, nullptr},
  };
  for (const auto& c : cases) {
    std::string file;
    // The root is joined with "/", so the expected names use forward slashes on every platform.
    EXPECT_EQ(c.want_ok, tess_httpserver::MapPathToFile("root", c.path, &file)) << c.path;
    if (c.want_ok) {
      // The file name is compared only when mapping succeeds; after a refusal its contents are not
      // checked.
      EXPECT_EQ(c.want_file, file) << c.path;
    }
  }
}

TEST(FolderResponder, ParseFaultRuleCases) {
  const struct {
    const char* text;
    bool want_ok;
    int want_status;
    // kNone is expected for plain statuses, redirects and retry-after, which set status (and
    // location or retry_after) instead of a transport fault.
    tess_http::Fault::Kind want_kind;
    // Filled by "truncate:N" and "reset:N"; for example "reset:10" gives 10, while bare "reset"
    // gives 0 and resets before any response.
    size_t want_bytes;
    // "trickle" is parsed as a slow body with one-byte chunks, so "trickle:250" gives chunk 1 and
    // delay 250, the same as "slow:1:250" would. "endless" sets a chunk of 16384 with no delay.
    size_t want_chunk;
    int want_delay;
    // True only for bare "truncate". Its byte count depends on the file's size and is settled by
    // Respond: the 10-byte file in the Respond test is cut to 5.
    bool want_half;
  } cases[] = {
      {"/a=404", true, 404, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=500", true, 500, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=truncate", true, 0, tess_http::Fault::kTruncatedBody, 0, 0, 0, true},
      {"/a=truncate:100", true, 0, tess_http::Fault::kTruncatedBody, 100, 0, 0, false},
      {"/a=slow", true, 0, tess_http::Fault::kSlowBody, 0, 256, 100, false},
      {"/a=slow:16:20", true, 0, tess_http::Fault::kSlowBody, 0, 16, 20, false},
      {"/a=reset", true, 0, tess_http::Fault::kReset, 0, 0, 0, false},
      {"/a=reset:10", true, 0, tess_http::Fault::kReset, 10, 0, 0, false},
      {"/a=trickle", true, 0, tess_http::Fault::kSlowBody, 0, 1, 1000, false},
      {"/a=trickle:250", true, 0, tess_http::Fault::kSlowBody, 0, 1, 250, false},
      {"/a=never", true, 0, tess_http::Fault::kNeverAnswer, 0, 0, 0, false},
      {"/a=endless", true, 0, tess_http::Fault::kEndlessBody, 0, 16384, 0, false},
      {"/a=503:retry-after:7", true, 503, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=redirect:http://127.0.0.1:9/b", true, 302, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=redirect:", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=503:retry-after:x", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=trickle:1:2", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=never:1", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=99", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=600", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=slow:0:10", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=slow:16", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=truncate:x", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a=explode", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"a=404", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
      {"/a", false, 0, tess_http::Fault::kNone, 0, 0, 0, false},
  };
  // The rejected texts cover statuses outside 100 to 599 ("99", "600"), a zero chunk, "slow" with
  // one number, extra numbers for "trickle" or "never", an empty redirect URL, non-numeric counts,
  // an unknown fault, a path without a leading "/" and a missing "=".
  for (const auto& c : cases) {
    FaultRule rule;
    std::string error;
    // ASSERT stops at the first wrong verdict, so no fields are read from a rule whose parse went
    // the other way.
    ASSERT_EQ(c.want_ok, tess_httpserver::ParseFaultRule(c.text, &rule, &error)) << c.text;
    if (!c.want_ok) {
      // A refused rule must come with a message, since main prints it as the reason it stops.
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    // Every accepted text starts with "/a=", and the path comes out as "/a", so the path is the
    // text before the first "=".
    EXPECT_EQ("/a", rule.path) << c.text;
    EXPECT_EQ(c.want_status, rule.status) << c.text;
    EXPECT_EQ(c.want_kind, rule.fault.kind) << c.text;
    EXPECT_EQ(c.want_bytes, rule.fault.bytes) << c.text;
    EXPECT_EQ(c.want_chunk, rule.fault.chunk) << c.text;
    EXPECT_EQ(c.want_delay, rule.fault.delay_ms) << c.text;
    EXPECT_EQ(c.want_half, rule.truncate_half) << c.text;
  }
  FaultRule rule;
  std::string error;
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/a=redirect:http://127.0.0.1:9/b?x=1", &rule, &error));
  // The URL keeps its own ":", "?" and "=", so only the first "=" splits the path from the fault.
  EXPECT_EQ("http://127.0.0.1:9/b?x=1", rule.location);
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/a=429:retry-after:3", &rule, &error));
  // retry-after is accepted with 429 as well as 503.
  EXPECT_EQ(3, rule.retry_after);
}

TEST(FolderResponder, RespondServesFilesWithFaultsByPath) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "tess-httpserver-folder-test";
  // Leftovers from an earlier run are removed first, so they cannot change what Respond finds.
  fs::remove_all(root);
  fs::create_directories(root / "PACK");
  std::ofstream(root / "PACK" / "tsman.ui", std::ios::binary) << "0123456789";
  std::ofstream(root / "engine.ui", std::ios::binary) << "engine";
  fs::create_directories(root / "folder");

  // Sized up front and each rule parsed into its slot; the paths differ, so their order does not
  // matter here.
  std::vector<FaultRule> rules(4);
  std::string error;
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/PACK/tsman.ui=truncate", &rules[0], &error));
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/gone=500", &rules[1], &error));
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/moved=redirect:http://127.0.0.1:9/x", &rules[2], &error));
  ASSERT_TRUE(tess_httpserver::ParseFaultRule("/busy=503:retry-after:2", &rules[3], &error));

  const struct {
    const char* method;
    const char* path;
    int want_status;
    const char* want_body;
    tess_http::Fault::Kind want_fault;
    // For the truncated file this is half of its 10 bytes, 5; every other case expects 0.
    size_t want_fault_bytes;
    const char* want_header;  // "Name: value" among the headers; null: none checked
  } cases[] = {
      {"GET", "/engine.ui", 200, "engine", tess_http::Fault::kNone, 0, nullptr},
      {"GET", "/moved", 302, nullptr, tess_http::Fault::kNone, 0, "Location: http://127.0.0.1:9/x"},
      {"GET", "/busy", 503, nullptr, tess_http::Fault::kNone, 0, "Retry-After: 2"},
      {"HEAD", "/engine.ui", 200, "engine", tess_http::Fault::kNone, 0, nullptr},
      {"GET", "/PACK/tsman.ui", 200, "0123456789", tess_http::Fault::kTruncatedBody, 5, nullptr},
      {"GET", "/gone", 500, nullptr, tess_http::Fault::kNone, 0, nullptr},
      {"GET", "/missing", 404, nullptr, tess_http::Fault::kNone, 0, nullptr},
      {"GET", "/folder", 404, nullptr, tess_http::Fault::kNone, 0, nullptr},
      {"GET", "/../engine.ui", 404, nullptr, tess_http::Fault::kNone, 0, nullptr},
      {"POST", "/engine.ui", 405, nullptr, tess_http::Fault::kNone, 0, nullptr},
  };
  for (const auto& c : cases) {
    tess_http::Request request;
    // The HEAD case expects the same body as GET: Respond returns the file either way.
    request.method = c.method;
    request.path = c.path;
    // Respond is called directly with the root and rules, with no sockets or server involved.
    tess_http::Response r = tess_httpserver::Respond(root.string(), rules, request);
    EXPECT_EQ(c.want_status, r.status) << c.method << " " << c.path;
    if (c.want_body) {
      EXPECT_EQ(c.want_body, r.body) << c.path;
    }
    EXPECT_EQ(c.want_fault, r.fault.kind) << c.path;
    EXPECT_EQ(c.want_fault_bytes, r.fault.bytes) << c.path;
    // ranges is set exactly when the answer is a 200 file, the truncated one included. Redirects,
    // errors and the 405 for POST do not set it.
    EXPECT_EQ(c.want_status == 200, r.ranges) << c.path << ": files are served in ranges too";
    if (c.want_header) {
      std::string headers;
      for (const tess_http::Header& h : r.headers) headers += h.name + ": " + h.value + "\n";
      EXPECT_NE(std::string::npos, headers.find(c.want_header)) << c.path << "\n" << headers;
    }
  }
  // The temporary folder is removed again.
  fs::remove_all(root);
}

}  // namespace
