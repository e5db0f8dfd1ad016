// Conversions between the system's narrow (ANSI code page) texts and the wide
// texts of COM (BSTR, property-bag names and values).
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace tess::control {

// The ANSI text of `count` wide characters; stops at the first embedded NUL,
// since every store of the settings holds C strings. Characters the code page
// lacks become its default character.
std::string AnsiFromWide(const wchar_t* text, size_t count);
// The same for a BSTR (a null BSTR is the empty text).
std::string AnsiFromBstr(BSTR text);
// The wide text of an ANSI text.
std::wstring WideFromAnsi(const std::string& text);

}  // namespace tess::control
