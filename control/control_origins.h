// The sites the control acts for on this machine, and the check of the page
// that hosts it.
//
// Deployment policy (HKEY_LOCAL_MACHINE, writable only by administrators):
//   SOFTWARE\Policies\ZOKRA\Tessarin Suite VT\ControlOrigins
// holds one REG_SZ value per site, conventionally named "1", "2", ..., whose
// data is the site's address (for example "https://intranet.example.com" or
// "http://127.0.0.1:8080"), at most 600 characters. A host outside ASCII may
// be written in its "xn--" form or as the name itself; both allow the same
// pages. When the key holds at least one REG_SZ value, its sites replace the
// built-in ones (page_origin.h) entirely; a value that does not parse allows
// nothing. The policy is read at every check.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <string>
#include <vector>

#include "policy_values.h"

namespace tess::control {

constexpr const char* kControlOriginsPolicyKey = tess::kControlOriginsPolicyKey;

// The policy's sites when it is set, else the built-in ones; each as the
// ASCII text that page_origin.h compares (a host outside ASCII in its "xn--"
// form).
std::vector<std::string> ControlSitesInEffect();

// The address of the page `browser` shows (get_LocationURL), as the wide text
// it answers; false when there is no browser or it cannot tell.
bool BrowserAddress(IWebBrowser2* browser, std::wstring* address);

// The address of the document that holds the control (get_URL); false when
// there is no document or it cannot tell.
bool DocumentAddress(IHTMLDocument2* document, std::wstring* address);

// True when the page may use the control: the address of the page `browser`
// shows decides (page_origin.h: AsciiAddress with the system's conversion of
// hosts, then PageAllowed). When the host also offers the document that holds
// the control (`document`, a frame's document in a framed page), that
// document's address must have the same origin as the page's: a frame of
// another site, even another allowed one, does not get the control.
// Otherwise writes "[SarvikWeb]Refused page: <address>" naming the address
// that failed (the page's first, then the document's; characters outside
// printable ASCII percent-encoded; "(no address)" when it is not known) and
// returns false. An absent browser counts as refused.
bool CheckHostPage(IWebBrowser2* browser, IHTMLDocument2* document);

}  // namespace tess::control
