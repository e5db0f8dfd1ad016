#include "page_tracking.h"

#include <windows.h>
#include <oleauto.h>

#include "wide_text.h"
#include "control_state.h"
#include "loose_values.h"
#include "page_origin.h"

namespace tess::control {

namespace {

// The page's address in the ANSI code page when it has an exact form there,
// else its form with the other characters percent-encoded (an embedded NUL
// too, which a record would otherwise cut the address at).
std::string RecordedAddress(BSTR address) {
  const size_t count = address ? SysStringLen(address) : 0;
  const std::wstring wide(address ? address : L"", count);
  std::string text;
  if (wide.find(L'\0') == std::wstring::npos && AnsiFromWide(wide.data(), wide.size(), &text)) return text;
  return ShownAddress(wide);
}

}  // namespace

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
  if (SUCCEEDED(hr)) WriteLocalURL(RecordedAddress(address));
  // The string is ours to free, whatever the call answered.
  SysFreeString(address);
  return true;
}

}  // namespace tess::control
