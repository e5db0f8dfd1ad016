#include "page_tracking.h"

#include <windows.h>
#include <oleauto.h>

#include "wide_text.h"
#include "control_state.h"
#include "loose_values.h"

namespace tess::control {

void PageTracking::StartTracking() {
  state_ = "TRUE";
  const ControlState* current = ControlState::Current();
  if (current && !current->closing()) WriteIniLocalURL(state_);
}

bool PageTracking::TrackingTick() {
  const ControlState* current = ControlState::Current();
  if (!current || current->closing()) return false;
  if (state_ == "TRUE") {
    state_ = "FALSE";
    WriteIniLocalURL(state_);
  }
  IWebBrowser2* browser = current->browser();
  if (!browser) return true;
  BSTR address = nullptr;
  const HRESULT hr = browser->get_LocationURL(&address);
  if (SUCCEEDED(hr)) WriteLocalURL(AnsiFromBstr(address));
  // The string is ours to free, whatever the call answered.
  SysFreeString(address);
  return true;
}

}  // namespace tess::control
