// The verdict on a finished transfer and the announced length read from the
// response headers: tables of cases.
#include "transfer_verdict.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferVerdictTest, JudgesWhatTheTransferLeftBehind) {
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.want), static_cast<int>(JudgeTransfer(c.seen))) << c.row;
  }
}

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
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, AnnouncedLength(c.headers)) << c.headers;
  }
}

}  // namespace
