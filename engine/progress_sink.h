// What the steps of an update tell the person watching: the progress window's
// file name and overall percentage, the transfers that pump its messages and
// notice a cancel, and the window that owns the steps' own boxes. The session
// implements it with the progress window (progress_dialog.h); a step sees
// only this.
#pragma once
#include <windows.h>

#include <string>

namespace tess::engine {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // Makes the progress window object unless there is one: with a window when
  // `showWindow` is non-zero, else an object without a window.
  virtual void EnsureWindow(int showWindow) = 0;
  // There is a window object (shown or not).
  virtual bool hasWindowObject() const = 0;
  // Switches the overall percentage display on; once on, it stays on.
  virtual void EnablePercent() = 0;
  // Puts `name` into the window's file-name text and repaints it.
  virtual void ShowFileName(const std::string& name) = 0;
  // Repaints the whole window.
  virtual void Repaint() = 0;
  // Runs the window's waiting messages during a transfer; false once the
  // user has cancelled, which aborts the transfer.
  virtual bool PumpDuringTransfer() = 0;
  // A transfer with the window completed with `bytes`: added to the done size
  // and the percentage moved (only while the session goes on).
  virtual void AddCompletedTransfer(unsigned long bytes) = 0;
  // The window that owns a step's box, or null.
  virtual HWND window() const = 0;
  // Keeps the text of a box the deferred installation showed.
  virtual void SetErrorText(const std::string& text) = 0;
};

}  // namespace tess::engine
