/*
 * Decides whether a hosting page may use the control. CheckHostPage reads the browser's address
 * and converts it to ASCII through AsciiAddress with the system's host conversion. It then tests
 * that address against ControlSitesInEffect, which reads the policy list again on every call. When
 * a document is also given, its address must convert too and have the same non-empty PageOrigin as
 * the page's. Every refusal goes through Refuse, which writes one debug line.
 */
#include "control_origins.h"

#include <oleauto.h>

#include "debug_output.h"
#include "idn_host.h"
#include "page_origin.h"
#include "policy_list.h"

namespace tess::control {

namespace {

bool AsciiPageAddress(const std::wstring& address, std::string* ascii) {
  return AsciiAddress(address, SystemAsciiHost, ascii);
}

// The text a BSTR holds, embedded NULs included.
std::wstring BstrText(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Names the address in ShownAddress form, or "(no address)" when it was not obtained or is empty;
// always returns false, so callers return its result directly.
bool Refuse(const std::wstring& address, bool known) {
  tess::DebugLine("[SarvikWeb]Refused page: " +
                  (known && !address.empty() ? ShownAddress(address) : std::string("(no address)")));
  return false;
}

}  // namespace

std::vector<std::string> ControlSitesInEffect() {
  std::vector<std::wstring> entries;
  // The built-in sites are used only when ReadPolicyListWide reports failure.
  if (!tess::ReadPolicyListWide(kControlOriginsPolicyKey, &entries)) return BuiltInControlSites();
  std::vector<std::string> sites;
  for (const std::wstring& entry : entries) {
    std::string ascii;
    // An entry the conversion refuses allows nothing.
    if (AsciiPageAddress(entry, &ascii)) sites.push_back(ascii);
  }
  // When every entry is refused, the result is empty and allows no page; it does not fall back to
  // the built-in sites.
  return sites;
}

bool BrowserAddress(IWebBrowser2* browser, std::wstring* address) {
  address->clear();
  if (!browser) return false;
  BSTR text = nullptr;
  const HRESULT hr = browser->get_LocationURL(&text);
  if (SUCCEEDED(hr)) *address = BstrText(text);
  // SysFreeString accepts null, so the text is freed whether or not the call succeeded.
  SysFreeString(text);
  return SUCCEEDED(hr);
}

bool DocumentAddress(IHTMLDocument2* document, std::wstring* address) {
  address->clear();
  if (!document) return false;
  BSTR text = nullptr;
  const HRESULT hr = document->get_URL(&text);
  if (SUCCEEDED(hr)) *address = BstrText(text);
  SysFreeString(text);
  return SUCCEEDED(hr);
}

bool CheckHostPage(IWebBrowser2* browser, IHTMLDocument2* document) {
  std::wstring page;
  const bool page_known = BrowserAddress(browser, &page);
  std::string page_ascii;
  // A page that is unknown, cannot be converted or is not allowed is refused under the page's own
  // address.
  if (!page_known || !AsciiPageAddress(page, &page_ascii) || !PageAllowed(page_ascii, ControlSitesInEffect()))
    return Refuse(page, page_known);
  // Without a document, the page's check alone decides.
  if (!document) return true;
  std::wstring framed;
  const bool framed_known = DocumentAddress(document, &framed);
  std::string framed_ascii;
  if (!framed_known || !AsciiPageAddress(framed, &framed_ascii)) return Refuse(framed, framed_known);
  const std::string origin = PageOrigin(framed_ascii);
  // An empty origin never matches, even when both sides come out empty.
  if (origin.empty() || origin != PageOrigin(page_ascii)) return Refuse(framed, framed_known);
  return true;
}

}  // namespace tess::control
