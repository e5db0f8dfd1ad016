// Which pages the control acts for: the page's origin (scheme, host and port)
// must equal that of one of the allowed sites exactly, in the manner of the
// engine's trusted-source check (url_trust.h parses both). No Windows API.
//
// A page address is cut after its authority ("scheme://host[:port]"), before
// any path, query or fragment, and that origin must parse as a base URL: an
// address that is not http or https (a file: page among them), that has user
// information, a malformed host or port, or that is empty, has no origin and
// is never allowed. An allowed site is a base URL; only its origin counts.
#pragma once
#include <string>
#include <vector>

namespace tess::control {

// This maker's own web sites, allowed when no administrator policy names the
// sites: https only, because a page served over plain http can be changed on
// its way to the browser.
const std::vector<std::string>& BuiltInControlSites();

// The origin of `address` as "scheme://host:port" (lower case, port always
// written), or "" when it has none.
std::string PageOrigin(const std::string& address);

// True when the origin of `address` equals the origin of one of `sites`.
bool PageAllowed(const std::string& address, const std::vector<std::string>& sites);

}  // namespace tess::control
