#include "timed_message_box.h"

namespace tess::engine {

namespace {

// A quit message ends the modal loop of the message box, which closes it.
void CALLBACK QuitOnTimer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

}  // namespace

int TimedMessageBox(HWND owner, const char* text, const char* caption, UINT style, UINT milliseconds) {
  const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, QuitOnTimer);
  const int result = MessageBoxA(owner, text, caption, style);
  if (timer) KillTimer(nullptr, timer);
  // The modal loop puts the quit message back in the queue when it ends on it;
  // taking it out keeps it from ending the caller's own loop.
  MSG message;
  if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
  return result;
}

}  // namespace tess::engine
