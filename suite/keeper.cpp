#include "keeper.h"

#include <windows.h>

#include "debug_output.h"

namespace tess {

static_assert(kKeeperStatusMessage == WM_USER + 4100, "the keeper's status message is WM_USER + 4100");

namespace {

HWND FindKeeper() { return FindWindowA(kKeeperWindowClass, nullptr); }

// False when the keeper did not take the message in time or is hung; the
// updater runs elevated, so a keeper that never answers must not hold it.
bool SendToKeeper(HWND keeper, UINT message, LRESULT* answer) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(keeper, message, 0, 0, SMTO_ABORTIFHUNG, kKeeperReplyTimeoutMs, &result)) return false;
  *answer = static_cast<LRESULT>(result);
  return true;
}

}  // namespace

bool KeeperRunning() { return FindKeeper() != nullptr; }

KeeperAnswer AskKeeperToClose() {
  HWND keeper = FindKeeper();
  if (!keeper) return KeeperAnswer::kNoKeeper;
  DebugLine("SendMsg Check Status");
  LRESULT answer = 0;
  if (!SendToKeeper(keeper, kKeeperStatusMessage, &answer) || answer != 1) return KeeperAnswer::kRefused;
  DebugLine("Check Status:close");
  SendToKeeper(keeper, WM_CLOSE, &answer);
  return KeeperAnswer::kAgreed;
}

bool CloseKeeper() {
  HWND keeper = FindKeeper();
  LRESULT answer = 0;
  return keeper && SendToKeeper(keeper, WM_CLOSE, &answer);
}

}  // namespace tess
