#include "control_origins.h"

#include <oleauto.h>

#include "debug_output.h"
#include "page_origin.h"
#include "registry_text.h"
#include "scoped_handle.h"
#include "wide_text.h"

namespace tess::control {

std::vector<std::string> ControlSitesInEffect() {
  std::vector<std::string> sites;
  tess::ScopedRegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kControlOriginsPolicyKey, 0, KEY_QUERY_VALUE, key.receive()) !=
      ERROR_SUCCESS)
    return BuiltInControlSites();
  bool any = false;
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD name_chars = sizeof(name);
    char data[tess::kMaxRegTextBytes + 1] = {};
    DWORD data_bytes = tess::kMaxRegTextBytes;
    DWORD type = 0;
    const LONG status = RegEnumValueA(key.get(), index, name, &name_chars, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &data_bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // Too long to be a site, but a policy entry all the same: it allows
      // nothing and still replaces the built-in sites.
      if (type == REG_SZ) any = true;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    any = true;
    sites.emplace_back(data);  // the buffer holds a zero beyond what was offered
  }
  return any ? sites : BuiltInControlSites();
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
