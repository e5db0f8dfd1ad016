/*
 * Decides from one failed attempt whether the same URL is tried again, after how long, and whether
 * a later attempt asks only for the rest of the body. RetryDelaySeconds combines MayPass, which
 * sorts errors and falls back to the service code for plain failures, with ParseRetryAfter for the
 * server's requested wait.
 */
#include "transfer_retry.h"

namespace tess::engine {

namespace {

// Indexed by retry - 1: the first retry waits 1 second, the second 4.
constexpr int kDefaultDelaySeconds[kMaxRetries] = {1, 4};

bool NetworkFailure(unsigned long code) {
  switch (code) {
    case kServiceCannotConnect:
    case kServiceResourceNotFound:  // also the answer for a host that cannot be resolved or reached
    case kServiceDataNotAvailable:
    case kServiceDownloadFailure:   // refused or reset connections under Wine
    case kServiceConnectionTimeout:
    case kServiceCannotLoadData:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool MayPass(const FailedAttempt& attempt) {
  switch (attempt.error) {
    case TransferError::kStalled:
    case TransferError::kShortBody:
      return true;
    case TransferError::kHttpStatus:
      return attempt.httpStatus == 408 || attempt.httpStatus == 429 ||
             (attempt.httpStatus >= 500 && attempt.httpStatus <= 599);
    case TransferError::kFailed:
      return NetworkFailure(attempt.serviceCode);
    default:
      // kNone, kCancelled, kTooLarge, kRedirectRefused, kDeadline: a server
      // that trickles past the overall deadline is not waited for again.
      return false;
  }
}

int ParseRetryAfter(const std::string& value) {
  size_t begin = 0;
  size_t end = value.size();
  while (begin < end && (value[begin] == ' ' || value[begin] == '\t')) ++begin;
  while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
  // At most 9 digits keeps the value at or below 999,999,999, which fits an int; an empty or
  // all-blank value gives -1.
  if (begin == end || end - begin > 9) return -1;
  int seconds = 0;
  for (size_t i = begin; i < end; ++i) {
    if (value[i] < '0' || value[i] > '9') return -1;
    seconds = seconds * 10 + (value[i] - '0');
  }
  return seconds;
}

int RetryDelaySeconds(const FailedAttempt& attempt, int retry) {
  if (retry < 1 || retry > kMaxRetries || !MayPass(attempt)) return -1;
  const int asked = ParseRetryAfter(attempt.retryAfter);
  // "45" gives 45, over the limit, so no retry; "7" waits 7; a date or no header parses to -1 and
  // takes the default.
  if (asked > kMaxRetryAfterSeconds) return -1;
  return asked >= 0 ? asked : kDefaultDelaySeconds[retry - 1];
}

bool TryAlternative(TransferError error) { return error != TransferError::kCancelled; }

// Example: 600,000 of 2,000,000 bytes kept resumes, since 2,000,000 is over 1,048,576; keeping all
// 2,000,000 does not.
bool ResumeFrom(bool resumable, long long keptBytes, long long bodyBytes) {
  return resumable && keptBytes > 0 && bodyBytes > kResumeAboveBytes && keptBytes < bodyBytes;
}

}  // namespace tess::engine
