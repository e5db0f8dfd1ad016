// What one control instance contributes to the process-wide settings state:
//
// - constructing it empties the process-wide property set (Properties()) and
//   makes it the current control: the instance constructed last, through which
//   the panels reach a closing flag and a browser;
// - its closing flag: set (1) until the control's window is created, cleared
//   (0) at window creation, set again the first time the control closes;
// - the hosting browser (IWebBrowser2) found at window creation, or none.
//
// Destroying it clears the tracking values (once, see ClearTrackingValues) and,
// if it is still the current control, leaves the process without one, so no
// panel ever reaches a control that is gone.
//
// Control instances and their panels live on the browser window's thread.
#pragma once
#include <windows.h>
#include <exdisp.h>

#include "scoped_handle.h"

namespace tess::control {

class ControlState {
 public:
  ControlState();
  ~ControlState();
  ControlState(const ControlState&) = delete;
  ControlState& operator=(const ControlState&) = delete;

  // The control's window exists: the closing flag is cleared and `browser`
  // (borrowed; may be null when the host offers none) is kept, with a reference
  // of its own, until the next window creation or destruction.
  void OnWindowCreated(IWebBrowser2* browser);

  // Once per control window: the first call after a window creation sets the
  // closing flag and sets "IniLocalURL" and "LocalURL" to "" in the keys that
  // exist; later calls do nothing.
  void ClearTrackingValues();

  bool closing() const { return closing_; }
  IWebBrowser2* browser() const { return browser_.get(); }

  // The control constructed last and still alive, or null.
  static ControlState* Current();

 private:
  bool closing_ = true;  // no window yet: nothing of this control to clear
  tess::ComPtr<IWebBrowser2> browser_;
};

}  // namespace tess::control
