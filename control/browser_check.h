// The prerequisite check that the panel runs when it starts: the installed
// browser (Internet Explorer) must be version 5.0 or later, else the user is
// told so in one warning box.
#pragma once
#include <windows.h>

namespace tess::control {

// The browser's version index (browser_version.h) from the "Version" value of
// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Internet Explorer", read into 20
// bytes: -1 when the key or the value cannot be read.
int ReadBrowserVersionIndex();

// True when the system's language is Korean: GetSystemDefaultUILanguage on
// Windows 2000 and later and on Windows Me, else GetSystemDefaultLangID, both
// bound at run time from KERNEL32.DLL. False when neither can be reached.
bool SystemLanguageIsKorean();

// Passes (true) for an index of 2 or more. Otherwise shows the warning box,
// owned by `owner` (caption "Tessarin Suite", warning icon, OK), in Korean on
// a Korean system and in English elsewhere, and fails once the user closed it.
bool CheckBrowserPrerequisite(HWND owner);

}  // namespace tess::control
