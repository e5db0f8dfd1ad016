// The tests' build of the download engine, "TsfetchV_seam.dll": the same
// engine as TsfetchV.dll (same sources, same three entry points) with these
// additional exports, which let a test read the session's state, call the
// session's internal operations and replace the steps of other parts. Nothing
// here writes into the session: tests change it only through what the engine
// itself does (entry points, cancel, steps).
#pragma once
#include <windows.h>

#include "session_steps.h"

using tess::engine::SessionSteps;

extern "C" {
// The real steps, to copy and change some of.
const SessionSteps* WINAPI TessSeamDefaultSteps();
// Replaces the steps the session calls (copied); null restores the real ones.
void WINAPI TessSeamSetSteps(const SessionSteps* steps);
// The session's value `name` as text, copied into `out` (`size` bytes, cut and
// zero-terminated); returns its full length, or -1 for an unknown name. Names
// are the session's fields ("m_bContinue", "m_sType", "m_aTargetName", ...):
// flags and counters in decimal, lists joined with "|", "m_hPacker" "loaded"
// or "none", "m_pProgressDlg" "window", "object" or "none", and
// "lastFailure" the reason of the last failed step ("" when none failed).
int WINAPI TessSeamSessionValue(const char* name, char* out, int size);
// The user closes the progress window (the session's part of it).
void WINAPI TessSeamUserCancel();
// A new session, as an entry point starts one when the engine stayed loaded
// since its last load (a transfer still held at the end of a call pins the
// module): the state of the load before is gone.
void WINAPI TessSeamStartFreshSession();
// The session's internal operations.
int WINAPI TessSeamTimedMessageBox(HWND owner, const char* text, const char* caption, UINT style,
                                   UINT milliseconds);
void WINAPI TessSeamShowWarning(const char* key, const char* defaultText);
void WINAPI TessSeamRemoveAgentOnFailure();
int WINAPI TessSeamIsProxyEnabled();
int WINAPI TessSeamIsTrustedSource(const char* engineUrl, const char* sourceUrl);
// Text `index` (0 title, 1 heading, 2 file-name label, 3 percentage label) of
// the progress window as the session reads it, copied as above; returns its
// full length.
int WINAPI TessSeamProgressWindowText(int index, char* out, int size);
// Gives the session a progress window object (without a window when show is 0)
// unless it has one, as the transfer steps do.
void WINAPI TessSeamCreateProgressDialog(int showWindow);
}

// Transfers (url_transfer.h, progress_dialog.h).
extern "C" {
// One judged download without an observer: returns the TransferError as an
// int; *httpStatus gets the status seen, `why` the result's description.
int WINAPI TessSeamDownloadToFile(const char* url, const char* path, unsigned* httpStatus, char* why, int size);
// The stall limit in force (TransferStallSeconds).
DWORD WINAPI TessSeamTransferStallSeconds();
// The session's FetchUrl.
int WINAPI TessSeamFetchUrl(const char* url, const char* path, int showWindow);
// Plans a file as the pre-check does (destination type "0", no category):
// package name, target name, size in bytes as the manifest gives it.
void WINAPI TessSeamPlanFile(const char* packageName, const char* targetName, int size);
// Copy-down's download of the plan (DownloadPlanFiles): 1 when it succeeded.
int WINAPI TessSeamDownloadPlanFiles(const char* url, const char* workDir, int showWindow);
}

// Transfers with limits, bounds, redirect checks, retries, mirrors and resume
// (url_transfer.h).
extern "C" {
struct TessSeamTransferRequest {
  const char* urls;            // "\n"-separated, the primary first
  const char* path;
  long long maxBytes;          // -1: no bound
  long long expectedBytes;
  int resumable;
  int retries;
  const char* allowedPrefixes; // "\n"-separated; a redirect target must start with one; null: any
  long long cancelAfterBytes;  // the observer asks to stop once the progress passes this; -1: never
};
struct TessSeamTransferOutcome {
  int error;                   // TransferError
  unsigned httpStatus;
  long long fileBytes;
  int attempts;
  int abandoned;
  int observerCalls;           // OnProgress calls
  int observerOffThread;       // OnProgress calls on a thread other than the caller's
  unsigned long long observedMaximum;  // the largest maximum the observer saw
  char why[256];               // Describe()
};
// Transfer() of the request, with an observer when cancelAfterBytes or
// observing is asked for (observe != 0); returns the TransferError.
int WINAPI TessSeamTransfer(const TessSeamTransferRequest* request, int observe, TessSeamTransferOutcome* outcome);
// The overall deadline's base in force (TransferDeadlineSeconds).
DWORD WINAPI TessSeamTransferDeadlineSeconds();
// UpdateMirrors() trusting the URLs that start with one of the "\n"-separated
// `trustedPrefixes`; the mirrors "\n"-joined into `out` (`size` bytes, cut
// and zero-terminated); returns their full length.
int WINAPI TessSeamUpdateMirrors(const char* trustedPrefixes, char* out, int size);
}
