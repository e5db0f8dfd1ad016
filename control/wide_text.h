// Conversions between the system's narrow (ANSI code page) texts and the wide
// texts of COM (BSTR, property-bag names and values).
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace tess::control {

// The ANSI text of `count` wide characters into *out; stops at the first
// embedded NUL, since every store of the settings holds C strings. Never
// lossy: false (and *out empty) when a character has no exact form in the
// code page, rather than its "best fit" or the default character.
bool AnsiFromWide(const wchar_t* text, size_t count, std::string* out);
// The same for a BSTR (a null BSTR is the empty text).
bool AnsiFromBstr(BSTR text, std::string* out);
// The wide text of an ANSI text.
std::wstring WideFromAnsi(const std::string& text);

}  // namespace tess::control
