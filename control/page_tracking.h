// The panel's part of tracking which page shows the control: its tracking
// state ("" at first, "TRUE" from start-up, "FALSE" from the first tick) and
// the two operations its start-up and its 5-second timer run. Both work
// through the current control (ControlState::Current()).
#pragma once
#include <string>

namespace tess::control {

class PageTracking {
 public:
  // Tracking state "TRUE"; when the current control exists and is not closing,
  // "IniLocalURL" = "TRUE" (base key created when missing).
  void StartTracking();

  // One tick. Does nothing and returns false when there is no current control
  // or it is closing (the panel then stops its timer). Otherwise: a tracking
  // state of exactly "TRUE" becomes "FALSE" and so does "IniLocalURL"; then the
  // address of the page that the current control's browser shows is written to
  // "LocalURL" (Info key created when missing): in the ANSI code page when
  // the address has an exact form there, else percent-encoded as UTF-8 where
  // it is not printable ASCII (never a "best fit" of it). Without a browser, or when the
  // browser cannot tell its address, "LocalURL" is left as it is: the page is
  // not known, and an empty value would claim that the control has closed.
  // Returns true.
  bool TrackingTick();

  const std::string& state() const { return state_; }

 private:
  std::string state_;
};

}  // namespace tess::control
