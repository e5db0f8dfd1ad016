// The keeper program, as the updater and the web control meet it: a top-level
// window of class "TsSentry" (any title) that answers the status message 5124
// (WM_USER + 4100) and closes on WM_CLOSE.
//
// Every message to the keeper is sent with SendMessageTimeoutA
// (SMTO_ABORTIFHUNG, kKeeperReplyTimeoutMs): a keeper that hangs or does not
// answer in time can delay its caller by that long at most, never for ever.
// The declarations need no Windows header.
#pragma once

namespace tess {

constexpr const char kKeeperWindowClass[] = "TsSentry";
constexpr unsigned kKeeperStatusMessage = 0x0400 + 4100;  // WM_USER + 4100 = 5124
// The longest wait for the keeper's answer to one message: 30 seconds.
constexpr unsigned kKeeperReplyTimeoutMs = 30000;

// True while a keeper window exists.
bool KeeperRunning();

enum class KeeperAnswer {
  kNoKeeper,  // no keeper window: nothing was sent
  kAgreed,    // it answered 5124 with 1 and was then sent WM_CLOSE
  kRefused,   // it answered anything else, or not within the timeout
};

// The updater's handshake. With no keeper window: kNoKeeper. Otherwise writes
// "SendMsg Check Status", sends 5124 (both parameters 0); an answer other than
// 1, or none in time, is kRefused. On 1 writes "Check Status:close", sends
// WM_CLOSE (both parameters 0; its answer is not needed) and returns kAgreed.
KeeperAnswer AskKeeperToClose();

// Sends WM_CLOSE to the keeper window, if there is one. True when a window
// was found and took the message within the timeout.
bool CloseKeeper();

}  // namespace tess
