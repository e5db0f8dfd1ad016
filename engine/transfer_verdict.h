// How a finished URL download is judged, from what was observed during it:
// the service's answer, the HTTP status, the length the server announced and
// the size of the file on disk. No Windows API: builds and runs natively.
#pragma once
#include <string>

enum class TransferError {
  kNone,
  kFailed,      // the service reported a failure (unreachable, refused, write error)
  kHttpStatus,  // the server answered with a status other than 2xx (or none)
  kShortBody,   // the file does not hold the length the server announced
  kStalled,     // nothing arrived within the stall limit
  kCancelled,   // the observer asked to stop
};

// What one transfer left behind.
struct TransferObservation {
  bool serviceFailed = false;  // the download call returned a failure code
  bool cancelled = false;      // the observer asked to stop
  bool stalled = false;        // the watchdog aborted it
  unsigned httpStatus = 0;     // 0 when no status line arrived
  long long announcedBytes = -1;  // -1 when the server announced no length
  long long fileBytes = -1;       // -1 when no file exists
};

// The verdict, in this order: cancelled, stalled, a failed call, no file, a
// status other than 2xx, a file whose size differs from the announced length.
TransferError JudgeTransfer(const TransferObservation& seen);

// The body length announced in a block of response header lines ("Name:
// value" separated by CR LF, as the service hands them over, the status line
// first or not): the Content-Length value, or -1 when there is none, it is
// not a plain decimal number, two disagree, or the body is content-encoded
// (the file then holds the decoded bytes, not the announced ones).
long long AnnouncedLength(const std::string& headers);
