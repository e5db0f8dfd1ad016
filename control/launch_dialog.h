// CLaunchDialog: the panel that the control creates inside its window, from
// template 201 (the suite's logo, a mark and its name), created hidden. It
// carries the control's timers:
//
//   start-up  for an active page: the browser prerequisite check; when it
//             passes, timer 1 (2000 ms) and page tracking with timer 100
//             (5000 ms); when it fails, no timer (the check told the user);
//   timer 1   stopped, then the install-and-launch sequence runs once;
//   timer 100 a tracking tick, or the timer stops once the control closes.
//
// Visibility: on every position change, sShow is upper-cased in place and,
// when it is "FALSE", the change cannot show the panel.
//
// A panel created for a page the control does not act for (active false)
// checks nothing and starts no timer.
#pragma once
#include "install_sequence.h"
#include "page_tracking.h"
#include "template_dialog.h"

namespace tess::control {

class CLaunchDialog : public tess::TemplateDialog {
 public:
  static constexpr UINT_PTR kSequenceTimer = 1;
  static constexpr UINT kSequenceDelayMs = 2000;
  static constexpr UINT_PTR kTrackingTimer = 100;
  static constexpr UINT kTrackingPeriodMs = 5000;

  // Creates the panel from template 201 of `module` as a child of `parent`.
  bool Create(HINSTANCE module, HWND parent, bool active);

 protected:
  bool OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override;
  // The panel has no buttons; Enter and Escape close nothing.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void OnTimer(UINT_PTR id);

  bool active_ = false;
  PageTracking tracking_;
  InstallSequence sequence_;
};

}  // namespace tess::control
