/*
 * Decides whether a page address belongs to an allowed site by cutting the address after its
 * authority and comparing scheme, host and port as ParseBaseUrl parses them. A wide address is
 * first turned into ASCII text. A control character anywhere refuses it. A host outside ASCII goes
 * through the caller's to_ascii converter and must come back as letters, digits, hyphens and dots.
 * Everything after the authority is percent-encoded as UTF-8. The same percent-encoding gives
 * records a lossless name for an address.
 */
#include "page_origin.h"

#include "url_trust.h"

namespace tess::control {

namespace {

bool ParseOrigin(const std::string& address, BaseUrl* out) {
  const std::string::size_type scheme_end = address.find("://");
  if (scheme_end == std::string::npos) return false;
  const std::string::size_type authority_end = address.find_first_of("/?#\\", scheme_end + 3);
  // A backslash after the authority is refused by the parser, as browsers
  // disagree on whether it ends the host.
  if (authority_end != std::string::npos && address[authority_end] == '\\') return false;
  return ParseBaseUrl(address.substr(0, authority_end), out);
}

// Covers C0 controls, DEL and the C1 range 0x80 to 0x9F; NUL is below 0x20 and so counts.
bool IsControlCharacter(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsPrintableAscii(wchar_t c) { return c >= 0x20 && c < 0x7F; }

bool AllPrintableAscii(const std::wstring& text) {
  for (wchar_t c : text)
    if (!IsPrintableAscii(c)) return false;
  return true;
}

// Only called on text already checked to be printable ASCII, so cutting each wide character to a
// char loses nothing.
std::string NarrowAscii(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

// Picks one to four bytes by code range; for example U+00E9 gives 0xC0|(0xE9>>6) = 0xC3 and
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Printable ASCII as it is, everything else as %XX of its UTF-8 bytes. Wide
// text is UTF-16 on Windows (pairs of surrogates) and UTF-32 elsewhere.
std::string PercentEncoded(const std::wstring& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = static_cast<char32_t>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char32_t code = c;
    // A high surrogate followed by a low one is combined, and the low half is skipped. For
    // example, D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && static_cast<char32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<char32_t>(text[i + 1]) <= 0xDFFF) {
      code = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      code = 0xFFFD;
    }
    std::string bytes;
    AppendUtf8(code, &bytes);
    // Each byte becomes %XX in upper-case hex, so é becomes %C3%A9.
    for (unsigned char b : bytes) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

// The ASCII form of an authority that holds characters outside ASCII: a host
// and an optional ASCII port, the host converted by `to_ascii`.
bool AsciiAuthority(const std::wstring& authority, const HostToAscii& to_ascii, std::string* out) {
  // User information and bracketed literals are refused rather than converted.
  if (authority.find(L'@') != std::wstring::npos) return false;
  if (!authority.empty() && authority.front() == L'[') return false;
  const std::wstring::size_type colon = authority.find(L':');
  const std::wstring host = authority.substr(0, colon);
  // The port keeps its leading colon and must be printable ASCII. An empty host, a missing
  // converter, or a failed or empty conversion refuses the address.
  const std::wstring port = colon == std::wstring::npos ? std::wstring() : authority.substr(colon);
  if (host.empty() || !AllPrintableAscii(port) || !to_ascii) return false;
  std::string ascii_host;
  if (!to_ascii(host, &ascii_host) || ascii_host.empty()) return false;
  // Any character the converter returns outside ASCII letters, digits, '-' and '.' refuses the
  // address.
  for (char c : ascii_host) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '-' && c != '.') return false;
  }
  *out = ascii_host + NarrowAscii(port);
  return true;
}

}  // namespace

// Built on first call; PageAllowed parses each entry again on every check.
const std::vector<std::string>& BuiltInControlSites() {
  static const std::vector<std::string> sites = {
      "https://www.zokra.com",
      "https://www.zokra.co.kr",
      "https://tessarin.zokra.net",
  };
  return sites;
}

std::string PageOrigin(const std::string& address) {
  BaseUrl origin;
  if (!ParseOrigin(address, &origin)) return std::string();
  // The port is always written, so two addresses with the same origin give the same text.
  return origin.scheme + "://" + origin.host + ":" + std::to_string(origin.port);
}

bool PageAllowed(const std::string& address, const std::vector<std::string>& sites) {
  BaseUrl page;
  if (!ParseOrigin(address, &page)) return false;
  for (const std::string& site : sites) {
    BaseUrl allowed;
    // A site entry that fails to parse is skipped; the remaining entries are still tried.
    if (!ParseBaseUrl(site, &allowed)) continue;
    // All three must be equal, so http and https of one host differ, as do two ports.
    if (allowed.scheme == page.scheme && allowed.host == page.host && allowed.port == page.port) return true;
  }
  return false;
}

bool AsciiAddress(const std::wstring& address, const HostToAscii& to_ascii, std::string* ascii) {
  ascii->clear();
  // Checked over the whole address before anything is cut, so a control character in the path
  // refuses it too.
  for (wchar_t c : address)
    if (IsControlCharacter(c)) return false;
  const std::wstring::size_type scheme_end = address.find(L"://");
  if (scheme_end == std::wstring::npos) return false;
  const std::wstring scheme = address.substr(0, scheme_end + 3);
  if (!AllPrintableAscii(scheme)) return false;
  const std::wstring::size_type authority_end = address.find_first_of(L"/?#\\", scheme_end + 3);
  // When no terminator is found, npos minus the offset still makes substr take the rest of the
  // string.
  const std::wstring authority = address.substr(scheme_end + 3, authority_end - (scheme_end + 3));
  std::string ascii_authority;
  if (AllPrintableAscii(authority))
    ascii_authority = NarrowAscii(authority);
  else if (!AsciiAuthority(authority, to_ascii, &ascii_authority))
    return false;
  // The rest begins with its terminator, and printable ASCII passes through percent-encoding
  // unchanged, so a "/", "?" or backslash is kept as it is.
  const std::wstring rest = authority_end == std::wstring::npos ? std::wstring() : address.substr(authority_end);
  *ascii = NarrowAscii(scheme) + ascii_authority + PercentEncoded(rest);
  return true;
}

// Encodes the whole address the way AsciiAddress encodes its path part, NUL included as %00.
std::string ShownAddress(const std::wstring& address) { return PercentEncoded(address); }

}  // namespace tess::control
