// A message box that closes itself after a given time.
#pragma once
#include <windows.h>

namespace tess::engine {

// Shows MessageBoxA(owner, text, caption, style) and ends it after
// `milliseconds`. Returns 0 when the box closed itself, else the result of the
// button the user pressed. Runs a thread timer on the calling thread, which
// must not be waiting for a quit message of its own meanwhile.
int TimedMessageBox(HWND owner, const char* text, const char* caption, UINT style, UINT milliseconds);

}  // namespace tess::engine
