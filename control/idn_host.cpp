#include "idn_host.h"

#include <windows.h>

namespace tess::control {

namespace {

// Both conversions are bounded by DNS: 255 characters in ASCII form.
constexpr int kMaxHostChars = 256;

std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

}  // namespace

bool SystemAsciiHost(const std::wstring& host, std::string* ascii) {
  ascii->clear();
  if (host.empty() || host.size() >= static_cast<size_t>(kMaxHostChars)) return false;
  wchar_t converted[kMaxHostChars] = {};
  // No IDN_USE_STD3_ASCII_RULES: Wine 8 refuses every host outside ASCII with
  // it. The caller allows letters, digits, "-" and "." in the result only,
  // which is what those rules would leave.
  const int converted_chars = IdnToAscii(0, host.data(), static_cast<int>(host.size()), converted, kMaxHostChars);
  if (converted_chars <= 0) return false;
  // Back again: only a host already in the form the ASCII name stands for is
  // that name.
  wchar_t back[kMaxHostChars] = {};
  const int back_chars = IdnToUnicode(0, converted, converted_chars, back, kMaxHostChars);
  if (back_chars <= 0) return false;
  if (std::wstring(back, static_cast<size_t>(back_chars)) != LowerAscii(host)) return false;
  for (int i = 0; i < converted_chars; ++i) {
    if (converted[i] <= 0x20 || converted[i] >= 0x7F) return false;
    ascii->push_back(static_cast<char>(converted[i]));
  }
  return true;
}

}  // namespace tess::control
