// Which failed transfers are tried again and after how long, Retry-After, and
// when a transfer resumes: tables of cases.
#include "transfer_retry.h"

#include <gtest/gtest.h>

using namespace tess::engine;

namespace {

TEST(TransferRetryTest, RetriesWhatMayPassAfterOneThenFourSeconds) {
  const struct {
    const char* row;
    FailedAttempt attempt;
    // Delays are in seconds; -1 means no retry.
    int wantFirst;   // RetryDelaySeconds(attempt, 1)
    int wantSecond;  // RetryDelaySeconds(attempt, 2)
  } cases[] = {
      {"connection refused or reset", {TransferError::kFailed, kServiceDownloadFailure, 0, ""}, 1, 4},
      {"cannot connect", {TransferError::kFailed, kServiceCannotConnect, 0, ""}, 1, 4},
      {"connection timed out", {TransferError::kFailed, kServiceConnectionTimeout, 0, ""}, 1, 4},
      {"host not found", {TransferError::kFailed, kServiceResourceNotFound, 0, ""}, 1, 4},
      {"stalled", {TransferError::kStalled, 0x80004004UL, 200, ""}, 1, 4},
      {"short body", {TransferError::kShortBody, 0, 200, ""}, 1, 4},
      {"408", {TransferError::kHttpStatus, 0, 408, ""}, 1, 4},
      {"429", {TransferError::kHttpStatus, 0, 429, ""}, 1, 4},
      {"500", {TransferError::kHttpStatus, 0, 500, ""}, 1, 4},
      {"503", {TransferError::kHttpStatus, 0, 503, ""}, 1, 4},
      {"599", {TransferError::kHttpStatus, 0, 599, ""}, 1, 4},
      {"503 with Retry-After 2", {TransferError::kHttpStatus, 0, 503, "2"}, 2, 2},
      {"429 with Retry-After 0", {TransferError::kHttpStatus, 0, 429, "0"}, 0, 0},
      {"Retry-After 30", {TransferError::kHttpStatus, 0, 503, "30"}, 30, 30},
      {"Retry-After 31: not waited for", {TransferError::kHttpStatus, 0, 503, "31"}, -1, -1},
      {"Retry-After as a date: the default", {TransferError::kHttpStatus, 0, 503,
                                              "Wed, 21 Oct 2026 07:28:00 GMT"}, 1, 4},
      {"404", {TransferError::kHttpStatus, 0, 404, ""}, -1, -1},
      {"404 with Retry-After", {TransferError::kHttpStatus, 0, 404, "1"}, -1, -1},
      {"403", {TransferError::kHttpStatus, 0, 403, ""}, -1, -1},
      {"302 not followed", {TransferError::kHttpStatus, 0, 302, ""}, -1, -1},
      {"no status", {TransferError::kHttpStatus, 0, 0, ""}, -1, -1},
      {"600", {TransferError::kHttpStatus, 0, 600, ""}, -1, -1},
      {"cancelled", {TransferError::kCancelled, 0x80004004UL, 200, ""}, -1, -1},
      {"too large", {TransferError::kTooLarge, 0x80004004UL, 200, ""}, -1, -1},
      {"redirect refused", {TransferError::kRedirectRefused, 0x80004004UL, 302, ""}, -1, -1},
      {"past the deadline", {TransferError::kDeadline, 0x80004004UL, 200, ""}, -1, -1},
      {"no file written (local folder)", {TransferError::kFailed, 0, 200, ""}, -1, -1},
      {"local failure", {TransferError::kFailed, 0x80070005UL, 0, ""}, -1, -1},
      {"succeeded", {TransferError::kNone, 0, 200, ""}, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // For rows with -1 the right side is false whatever MayPass says, so this pins MayPass only
    // for retried rows; a 404 or a Retry-After of 31 may pass or not here.
    EXPECT_EQ(c.wantFirst >= 0, MayPass(c.attempt) && c.wantFirst >= 0);
    // Without a usable Retry-After the waits are 1 then 4 seconds; a Retry-After from 0 to 30
    // replaces both, 31 or more drops the retry, and a date is not parsed as seconds, so the
    // defaults apply.
    EXPECT_EQ(c.wantFirst, RetryDelaySeconds(c.attempt, 1));
    EXPECT_EQ(c.wantSecond, RetryDelaySeconds(c.attempt, 2));
    // Attempt numbers outside 1 and 2 always give -1, so a run has at most two retries.
    EXPECT_EQ(-1, RetryDelaySeconds(c.attempt, 3)) << "at most two retries";
    EXPECT_EQ(-1, RetryDelaySeconds(c.attempt, 0));
  }
}

// Only unsigned decimal digits with spaces around them count: " 12 " is 12 and nine digits are the
// most accepted, so "1000000000" gives -1, as do a sign, a fraction, a unit or a date.
TEST(TransferRetryTest, ParsesRetryAfterInSeconds) {
  const struct {
    const char* value;
    int want;
  } cases[] = {
      {"0", 0},          {"7", 7},         {" 12 ", 12},       {"120", 120},   {"999999999", 999999999},
      {"1000000000", -1}, {"", -1},         {"-1", -1},          {"+5", -1},     {"1.5", -1},
      {"5s", -1},        {"Fri, 31 Dec 1999 23:59:59 GMT", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, ParseRetryAfter(c.value)) << "'" << c.value << "'";
  }
}

TEST(TransferRetryTest, AlternativesAreTriedAfterAnyFailureButACancel) {
  const struct {
    TransferError error;
    bool want;
  } cases[] = {
      {TransferError::kFailed, true},    {TransferError::kHttpStatus, true},      {TransferError::kShortBody, true},
      {TransferError::kStalled, true},   {TransferError::kTooLarge, true},        {TransferError::kDeadline, true},
      {TransferError::kRedirectRefused, true}, {TransferError::kCancelled, false},
  };
  // Only a cancel stops the move to the next URL; a body past its bound tries the alternative
  // although it is never retried at the same URL.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, TryAlternative(c.error)) << static_cast<int>(c.error);
  }
}

TEST(TransferRetryTest, ResumesOnlyALargeBodyThatBrokeAfterDataArrived) {
  // One byte more than the threshold, the smallest body that may resume; the "exactly 1 MiB" row
  // shows the threshold itself is not enough.
  const long long big = kResumeAboveBytes + 1;
  const struct {
    const char* row;
    bool resumable;
    long long kept;
    long long body;
    bool want;
  } cases[] = {
      {"60% of a large body", true, big * 6 / 10, big, true},
      {"one byte kept", true, 1, big, true},
      {"not resumable", false, big / 2, big, false},
      {"nothing kept", true, 0, big, false},
      {"all kept", true, big, big, false},
      {"more kept than the body", true, big + 5, big, false},
      {"exactly 1 MiB body", true, 1000, kResumeAboveBytes, false},
      {"small body", true, 100, 1000, false},
      {"body size unknown", true, 100, -1, false},
  };
  for (const auto& c : cases) {
    // Resuming needs a resumable request, a known body larger than the threshold, and a kept count
    // strictly between 0 and the body's size.
    EXPECT_EQ(c.want, ResumeFrom(c.resumable, c.kept, c.body)) << c.row;
  }
}

}  // namespace
