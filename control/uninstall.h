// The control's two methods on the suite itself: Uninstall (close the keeper
// program, then remove the suite's skin folder and install directory) and
// KillAgent (close the keeper program).
#pragma once

namespace tess::control {

// Sends WM_CLOSE to the keeper's window, if there is one, and waits for the
// answer (at most the keeper timeout). Then, when the base key's
// "InstallDir" names the install directory that the install-and-launch
// sequence computes (UninstallTargetMatches), removes "<dir>\skin" and then
// "<dir>", each by renaming it to the same path followed by "_bak" and
// deleting that, silently; results are ignored. Otherwise removes nothing and
// writes "[SarvikWeb]Uninstall: InstallDir is not the suite's folder".
void UninstallSuite();

// Sends WM_CLOSE to the keeper's window, if there is one.
void KillAgent();

}  // namespace tess::control
