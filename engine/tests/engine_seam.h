// The tests' build of the download engine, "TsfetchV_seam.dll": the same
// engine as TsfetchV.dll (same sources, same three entry points) with these
// additional exports, which let a test look at the session object, call the
// session's internal operations and replace the steps of other parts.
#pragma once
#include <windows.h>

#include "down_engine_app.h"
#include "session_steps.h"

extern "C" {
// The session object of the loaded library.
CDownEngineApp* WINAPI TessSeamApp();
// The real steps, to copy and change some of.
const SessionSteps* WINAPI TessSeamDefaultSteps();
// Replaces the steps the session calls (copied); null restores the real ones.
void WINAPI TessSeamSetSteps(const SessionSteps* steps);
// The session's internal operations.
int WINAPI TessSeamTimedMessageBox(HWND owner, const char* text, const char* caption, UINT style,
                                   UINT milliseconds);
void WINAPI TessSeamShowWarning(const char* key, const char* defaultText);
void WINAPI TessSeamRemoveAgentOnFailure();
int WINAPI TessSeamIsProxyEnabled();
int WINAPI TessSeamIsTrustedSource(const char* engineUrl, const char* sourceUrl);
int WINAPI TessSeamRunUpdate(const char* url, int showProgress);
// Text `index` (0 title, 1 heading, 2 file-name label, 3 percentage label) of
// the progress window as the session reads it, copied into `out` (`size`
// bytes, cut and zero-terminated); returns its full length.
int WINAPI TessSeamProgressWindowText(int index, char* out, int size);
// Gives the session a progress window object (without a window when show is 0),
// as the transfer steps do.
void WINAPI TessSeamCreateProgressDialog(int showWindow);
}
