#include "wide_text.h"

#include <cwchar>

namespace tess::control {

std::string AnsiFromWide(const wchar_t* text, size_t count) {
  if (!text) return std::string();
  const wchar_t* nul = std::wmemchr(text, L'\0', count);
  if (nul) count = static_cast<size_t>(nul - text);
  if (count == 0) return std::string();
  const int wide_count = static_cast<int>(count);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, wide_count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, wide_count, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::string AnsiFromBstr(BSTR text) { return AnsiFromWide(text, text ? SysStringLen(text) : 0); }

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
