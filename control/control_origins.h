// The sites the control acts for on this machine, and the check of the page
// that hosts it.
//
// Deployment policy (HKEY_LOCAL_MACHINE, writable only by administrators):
//   SOFTWARE\Policies\ZOKRA\Tessarin Suite VT\ControlOrigins
// holds one REG_SZ value per site, conventionally named "1", "2", ..., whose
// data is the site's address (for example "https://intranet.example.com" or
// "http://127.0.0.1:8080"), at most 600 bytes. When the key holds at least one
// REG_SZ value, its sites replace the built-in ones (page_origin.h) entirely;
// a value that does not parse allows nothing. The policy is read at every
// check.
#pragma once
#include <windows.h>
#include <exdisp.h>

#include <string>
#include <vector>

namespace tess::control {

constexpr char kControlOriginsPolicyKey[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT\\ControlOrigins";

// The policy's sites when it is set, else the built-in ones.
std::vector<std::string> ControlSitesInEffect();

// The address of the page `browser` shows (get_LocationURL), as ANSI text;
// false when there is no browser or it cannot tell.
bool BrowserAddress(IWebBrowser2* browser, std::string* address);

// True when the page `browser` shows may use the control. Otherwise writes
// "[SarvikWeb]Refused page: <address>" ("(no address)" when there is none)
// and returns false. An absent browser counts as refused.
bool CheckHostPage(IWebBrowser2* browser);

}  // namespace tess::control
