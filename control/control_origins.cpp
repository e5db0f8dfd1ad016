#include "control_origins.h"

#include <oleauto.h>

#include "debug_output.h"
#include "page_origin.h"
#include "policy_list.h"
#include "wide_text.h"

namespace tess::control {

std::vector<std::string> ControlSitesInEffect() {
  std::vector<std::string> sites;
  return tess::ReadPolicyList(kControlOriginsPolicyKey, &sites) ? sites : BuiltInControlSites();
}

bool BrowserAddress(IWebBrowser2* browser, std::string* address) {
  address->clear();
  if (!browser) return false;
  BSTR text = nullptr;
  const HRESULT hr = browser->get_LocationURL(&text);
  if (SUCCEEDED(hr)) *address = AnsiFromBstr(text);
  SysFreeString(text);
  return SUCCEEDED(hr);
}

bool CheckHostPage(IWebBrowser2* browser) {
  std::string address;
  const bool known = BrowserAddress(browser, &address);
  if (known && PageAllowed(address, ControlSitesInEffect())) return true;
  tess::DebugLine("[SarvikWeb]Refused page: " + (known && !address.empty() ? address : std::string("(no address)")));
  return false;
}

}  // namespace tess::control
