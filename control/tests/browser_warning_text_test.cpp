// The Korean warning text as Windows reads it: code page 949 bytes that
// decode to the expected lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "browser_version.h"

namespace {

std::wstring Decode(const std::string& text, UINT code_page) {
  wchar_t wide[512] = {};
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide, 512);
  return n > 0 ? std::wstring(wide) : L"<invalid>";
}

TEST(BrowserWarningText, KoreanLinesAreCodePage949) {
  // The Korean lines, held here in UTF-8, must arrive as code page 949.
  const char* korean_utf8 =
      "\xED\x85\x8C\xEC\x82\xAC\xEB\xA6\xB0 Suite\xEB\x8A\x94 Internet Explorer 5.0 "
      "\xEC\x9D\xB4\xEC\x83\x81\xEC\x97\x90\xEC\x84\x9C\xEB\xA7\x8C \xEC\x84\xA4\xEC\xB9\x98\xEA\xB0\x80 "
      "\xEA\xB0\x80\xEB\x8A\xA5\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4.\n"
      "Internet Explorer 5.0 \xEC\x9D\xB4\xEC\x83\x81\xEC\x9D\x98 \xEB\xB2\x84\xEC\xA0\x84\xEC\x9D\x84 "
      "\xEC\x84\xA4\xEC\xB9\x98 \xED\x9B\x84 \xEB\x8B\xA4\xEC\x8B\x9C \xEC\x8B\x9C\xEB\x8F\x84\xED\x95\xB4 "
      "\xEC\xA3\xBC\xEC\x8B\xAD\xEC\x8B\x9C\xEC\x98\xA4.";
  EXPECT_TRUE(Decode(korean_utf8, CP_UTF8) == Decode(tess::control::BrowserWarningText(true), 949))
      << "the Korean text is not the expected code page 949 text";
}

}  // namespace
