#include "wide_text.h"

#include <cwchar>
#include <utility>

namespace tess::control {

bool AnsiFromWide(const wchar_t* text, size_t count, std::string* out) {
  out->clear();
  if (!text) return true;
  const wchar_t* nul = std::wmemchr(text, L'\0', count);
  if (nul) count = static_cast<size_t>(nul - text);
  if (count == 0) return true;
  const int wide_count = static_cast<int>(count);
  // WC_NO_BEST_FIT_CHARS keeps U+014D from becoming "o"; the flag tells
  // whether any character fell back to the default one. UTF-8 and UTF-7 take
  // neither: there only a lone surrogate has no form, which
  // WC_ERR_INVALID_CHARS (UTF-8) refuses.
  const UINT code_page = GetACP();
  const bool exact_always = code_page == CP_UTF8 || code_page == CP_UTF7;
  const DWORD flags =
      code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : (code_page == CP_UTF7 ? 0 : WC_NO_BEST_FIT_CHARS);
  BOOL defaulted = FALSE;
  BOOL* defaulted_flag = exact_always ? nullptr : &defaulted;
  const int bytes = WideCharToMultiByte(code_page, flags, text, wide_count, nullptr, 0, nullptr, defaulted_flag);
  if (bytes <= 0 || defaulted) return false;
  std::string converted(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(code_page, flags, text, wide_count, &converted[0], bytes, nullptr, defaulted_flag) !=
          bytes ||
      defaulted)
    return false;
  *out = std::move(converted);
  return true;
}

bool AnsiFromBstr(BSTR text, std::string* out) { return AnsiFromWide(text, text ? SysStringLen(text) : 0, out); }

std::wstring WideFromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int count = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), count, nullptr, 0);
  if (wide <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), count, &out[0], wide);
  return out;
}

}  // namespace tess::control
