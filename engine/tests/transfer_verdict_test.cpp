// The verdict on a finished transfer and the announced length read from the
// response headers: tables of cases.
#include "transfer_verdict.h"

#include <gtest/gtest.h>

using namespace tess::engine;

namespace {

// Each row gives the observed outcome of a transfer, in the field order noted below, and the
// verdict JudgeTransfer must reach. Only a 2xx status with a file matching any announced length is
// kNone. A longer file counts as kShortBody, like a shorter one. Cancellation outranks every other
// cause. A size bound or the deadline outranks a stall. A maxBytes of -1 means there is no bound,
// so a 2^40-byte file passes.
TEST(TransferVerdictTest, JudgesWhatTheTransferLeftBehind) {
  // The later rows fill the optional redirectRefused, pastDeadline and maxBytes fields. The
  // earlier rows leave them at their defaults.
  const struct {
    const char* row;
    TransferObservation seen;
    TransferError want;
  } cases[] = {
      // serviceFailed, cancelled, stalled, status, announced, file
      {"complete", {false, false, false, 200, 10, 10}, TransferError::kNone},
      {"no length announced", {false, false, false, 200, -1, 7}, TransferError::kNone},
      {"206 is 2xx", {false, false, false, 206, 4, 4}, TransferError::kNone},
      {"empty body", {false, false, false, 204, 0, 0}, TransferError::kNone},
      {"404 page saved", {false, false, false, 404, 14, 14}, TransferError::kHttpStatus},
      {"redirect not followed", {false, false, false, 302, 0, 0}, TransferError::kHttpStatus},
      {"no status", {false, false, false, 0, -1, 5}, TransferError::kHttpStatus},
      {"short file", {false, false, false, 200, 10, 4}, TransferError::kShortBody},
      {"long file", {false, false, false, 200, 10, 11}, TransferError::kShortBody},
      {"no file", {false, false, false, 200, 10, -1}, TransferError::kFailed},
      {"service failed", {true, false, false, 200, 10, 10}, TransferError::kFailed},
      {"stalled", {true, false, true, 200, 10, 3}, TransferError::kStalled},
      {"cancelled beats stalled", {true, true, true, 200, 10, 3}, TransferError::kCancelled},
      {"cancelled though complete", {false, true, false, 200, 10, 10}, TransferError::kCancelled},
      // ... redirectRefused, pastDeadline, maxBytes
      {"redirect refused", {true, false, false, 302, -1, 0, true}, TransferError::kRedirectRefused},
      {"cancelled beats a refused redirect", {true, true, false, 0, -1, 0, true}, TransferError::kCancelled},
      {"file over the bound", {true, false, false, 200, -1, 4097, false, false, 4096}, TransferError::kTooLarge},
      {"file at the bound", {false, false, false, 200, 4096, 4096, false, false, 4096}, TransferError::kNone},
      {"announced over the bound", {true, false, false, 200, 5000, 10, false, false, 4096},
       TransferError::kTooLarge},
      {"too large beats stalled", {true, false, true, 200, -1, 5000, false, false, 4096}, TransferError::kTooLarge},
      {"past the deadline", {true, false, false, 200, 100, 30, false, true}, TransferError::kDeadline},
      {"deadline beats stalled", {true, false, true, 200, 100, 30, false, true}, TransferError::kDeadline},
      {"no bound", {false, false, false, 200, -1, 1LL << 40, false, false, -1}, TransferError::kNone},
  };
  // One test walks the whole table, so a failure does not stop the remaining rows from being
  // checked.
  for (const auto& c : cases) {
    // The enum values are compared as ints so that a mismatch prints two numbers, and `row` names
    // the failing case.
    EXPECT_EQ(static_cast<int>(c.want), static_cast<int>(JudgeTransfer(c.seen))) << c.row;
  }
}

// The header name matches regardless of case and only as a whole name, so "X-Content-Length" is
// ignored. LF-only line ends and surrounding spaces or tabs are accepted. A missing, negative,
// empty, trailing-junk or nineteen-digit value gives -1. Repeated equal lengths are kept, but
// differing ones give -1. A gzip Content-Encoding voids the length, while identity does not.
TEST(TransferVerdictTest, ReadsTheAnnouncedLength) {
  const struct {
    const char* headers;
    long long want;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nContent-Type: text/plain\r\n\r\n", 3000},
      {"content-length:12\r\n", 12},
      {"CONTENT-LENGTH: \t0 \r\n", 0},
      {"Content-Length: 5\nServer: x\n", 5},
      {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", -1},
      {"", -1},
      {"Content-Length: -1\r\n", -1},
      {"Content-Length: 12abc\r\n", -1},
      {"Content-Length: \r\n", -1},
      {"Content-Length: 1234567890123456789\r\n", -1},
      {"Content-Length: 5\r\nContent-Length: 5\r\n", 5},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", -1},
      {"Content-Length: 5\r\nContent-Encoding: gzip\r\n", -1},
      {"Content-Encoding: identity\r\nContent-Length: 5\r\n", 5},
      {"X-Content-Length: 5\r\n", -1},
  };
  // The header text itself tags a failure, because every row has distinct headers.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, AnnouncedLength(c.headers)) << c.headers;
  }
}

// Names match regardless of case. The value is trimmed and keeps any colon after the first one.
// When a name repeats, the first value wins. An absent name gives "".
TEST(TransferVerdictTest, ReadsAHeaderValue) {
  // The double space, the inner colon, the repeated X and the status line each exercise one rule
  // of the lookup.
  const std::string headers = "HTTP/1.1 503 Service Unavailable\r\nretry-after:  7 \r\nX: a:b\r\nX: c\r\n\r\n";
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"Retry-After", "7"}, {"RETRY-AFTER", "7"}, {"X", "a:b"}, {"Content-Length", ""}, {"HTTP/1.1 503", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, ResponseHeaderValue(headers, c.name)) << c.name;
  }
}

// The result is the first byte of a "bytes first-last/total" range, with the unit matched
// regardless of case. The total may be '*'. The range is refused, giving -1, when last >= total,
// when last < first, or when the form is unsatisfied, signed, of another unit or lacks a total.
TEST(TransferVerdictTest, ReadsWhereAContentRangeStarts) {
  const struct {
    const char* headers;
    long long want;
  } cases[] = {
      {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/2000\r\n\r\n", 1000},
      {"content-range: bytes 0-0/1\r\n", 0},
      {"Content-Range: bytes 5-9/*\r\n", 5},
      {"Content-Range: BYTES 5-9/10\r\n", 5},
      {"Content-Range: bytes 5-9/9\r\n", -1},    // the last byte is past the length
      {"Content-Range: bytes 9-5/10\r\n", -1},   // backwards
      {"Content-Range: bytes */10\r\n", -1},     // an unsatisfied range
      {"Content-Range: bytes -5-9/10\r\n", -1},
      {"Content-Range: items 5-9/10\r\n", -1},
      {"Content-Range: bytes 5-9\r\n", -1},
      {"Content-Length: 5\r\n", -1},
      {"", -1},
  };
  // Each row holds a whole header block, so the lookup is tested in place among other header
  // lines.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, ContentRangeStart(c.headers)) << c.headers;
  }
}

// Schemes compare regardless of case, and the host may change freely. An https source may move
// only to https. An http source may move to either http or https. An empty or ftp target is
// refused.
TEST(TransferVerdictTest, AnHttpsTransferNeverRedirectsToHttp) {
  const struct {
    const char* from;
    const char* to;
    bool want;
  } cases[] = {
      {"https://a.example/f", "https://b.example/f", true},
      {"https://a.example/f", "http://a.example/f", false},
      {"HTTPS://a.example/f", "http://a.example/f", false},
      {"https://a.example/f", "HTTPS://b.example/f", true},
      {"https://a.example/f", "ftp://a.example/f", false},
      {"https://a.example/f", "", false},
      {"http://a.example/f", "https://a.example/f", true},
      {"http://a.example/f", "http://b.example/f", true},
  };
  // Both URLs are printed on a failure, since a single source appears in several rows.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, RedirectKeepsHttps(c.from, c.to)) << c.from << " -> " << c.to;
  }
}

}  // namespace
