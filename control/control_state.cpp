#include "control_state.h"

#include <atomic>

#include "loose_values.h"
#include "property_set.h"

namespace tess::control {

namespace {
std::atomic<ControlState*> g_current{nullptr};
}

ControlState::ControlState() {
  Properties().Clear();
  g_current.store(this);
}

ControlState::~ControlState() {
  ClearTrackingValues();
  // Only the current control leaves the process without one; a control
  // constructed later stays current.
  ControlState* self = this;
  g_current.compare_exchange_strong(self, nullptr);
}

void ControlState::OnWindowCreated(IWebBrowser2* browser) {
  closing_ = false;
  if (browser) browser->AddRef();
  browser_.reset();
  *browser_.receive() = browser;
}

void ControlState::ClearTrackingValues() {
  if (closing_) return;
  closing_ = true;
  EmptyTrackingValues();
}

ControlState* ControlState::Current() { return g_current.load(); }

}  // namespace tess::control
