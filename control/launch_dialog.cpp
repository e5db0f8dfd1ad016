/*
 * Drives the panel's start-up and timers. OnInitDialog acts only for an active panel whose browser
 * check passes; it then starts the one-shot sequence timer, page tracking and the periodic
 * tracking timer. OnTimer dispatches by timer id. OnMessage returns false in every case, so the
 * default handling follows.
 */
#include "launch_dialog.h"

#include "ansi_text.h"
#include "browser_check.h"
#include "control_resources.h"
#include "property_set.h"

namespace tess::control {

bool CLaunchDialog::Create(HINSTANCE module, HWND parent, bool active) {
  active_ = active;
  return TemplateDialog::Create(module, IDD_LAUNCH_DIALOG, parent);
}

bool CLaunchDialog::OnInitDialog() {
  if (!active_) return false;
  if (!CheckBrowserPrerequisite(window())) return false;
  SetTimer(window(), kSequenceTimer, kSequenceDelayMs, nullptr);
  tracking_.StartTracking();
  SetTimer(window(), kTrackingTimer, kTrackingPeriodMs, nullptr);
  return true;
}

bool CLaunchDialog::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR*) {
  switch (message) {
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wparam));
      break;
    case WM_WINDOWPOSCHANGING: {
      // Writes the upper-cased value back, so "false" becomes "FALSE" for every later reader, and
      // the panel cannot be shown.
      const std::string show = tess::UpperCase(Properties().Get(Prop::sShow));
      Properties().Set(Prop::sShow, show);
      if (show == "FALSE") reinterpret_cast<WINDOWPOS*>(lparam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
      break;
    }
    default:
      break;
  }
  // The default handling follows in every case.
  return false;
}

void CLaunchDialog::OnTimer(UINT_PTR id) {
  if (id == kSequenceTimer) {
    // Stopped first: the sequence runs once, however long it takes.
    KillTimer(window(), kSequenceTimer);
    sequence_.Run();
  } else if (id == kTrackingTimer) {
    // Tracking reports false once the control closes; the timer then stops and no further ticks
    // come.
    if (!tracking_.TrackingTick()) KillTimer(window(), kTrackingTimer);
  }
}

}  // namespace tess::control
