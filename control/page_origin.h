// Which pages the control acts for: the page's origin (scheme, host and port)
// must equal that of one of the allowed sites exactly, in the manner of the
// engine's trusted-source check (url_trust.h parses both). No Windows API.
//
// A page address is cut after its authority ("scheme://host[:port]"), before
// any path, query or fragment, and that origin must parse as a base URL: an
// address that is not http or https (a file: page among them), that has user
// information, a malformed host or port, or that is empty, has no origin and
// is never allowed. An allowed site is a base URL; only its origin counts.
//
// Browsers and policies hand over addresses as wide text. The decision is made
// on that text (AsciiAddress), never on a narrowed copy of it: a code page's
// "best fit" turns look-alike letters into the letters they imitate, and its
// default character "?" would end the authority early.
#pragma once
#include <functional>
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

// Turns a host name that holds characters outside ASCII into its ASCII
// (IDNA "xn--") form; false when the host has none, or none that the browser
// would report in the spelling given.
using HostToAscii = std::function<bool(const std::wstring& host, std::string* ascii)>;

// The ASCII text of a wide `address` on which the origin is decided, or false
// when the address is refused:
//  - an embedded NUL or any control character (below U+0020, U+007F to
//    U+009F) anywhere refuses it;
//  - the authority ends at the first ASCII "/", "?", "#" or "\" after "://",
//    as a browser ends it; look-alikes of those characters (the fullwidth
//    solidus U+FF0F among them) do not end it;
//  - an authority of printable ASCII is kept as it is; otherwise it must be a
//    host (no "@" user information, no bracketed literal) with an optional
//    ASCII port, and the host is replaced by what `to_ascii` makes of it,
//    which must be letters, digits, "-" and "." only;
//  - the scheme is printable ASCII; what follows the authority (path, query,
//    fragment) may hold any other character and is kept: it does not decide
//    the origin. Its characters outside ASCII are percent-encoded as UTF-8.
bool AsciiAddress(const std::wstring& address, const HostToAscii& to_ascii, std::string* ascii);

// `address` as a debug line or a record names it without loss: printable
// ASCII as it is, every other character (NUL included) percent-encoded as
// UTF-8, as an IRI is mapped to a URI. A lone surrogate becomes U+FFFD.
std::string ShownAddress(const std::wstring& address);

}  // namespace tess::control
