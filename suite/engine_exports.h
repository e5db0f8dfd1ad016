// The download engine's exported entry points, as callers bind them by name
// from "TsfetchV.dll" (GetProcAddress). Narrow strings in the system code page;
// WINAPI (__stdcall) calling convention, exported under undecorated names on
// both x86 and x86-64.
#pragma once
#include <windows.h>

extern "C" {

// Brings the installation in `installDir` up to date from the update server at
// `url` (no trailing "/"). showProgress 1 shows the progress window and, on
// success with messages allowed, the completion box. Returns 1 when the main
// step completed, 0 when the source was refused, a step failed or the user
// cancelled. A null pointer counts as an empty text.
int WINAPI NqHTTPDownload(const char* url, const char* installDir, int showProgress);

// The same in copy-down mode: everything is downloaded first and left under
// "$" names with a pending-move list. Shows no warning and no completion box.
int WINAPI NqHTTPCopyDown(const char* url, const char* installDir, int showProgress);

// 1 when an engine, product-configuration or file update is available for the
// installation in `installDir`, else 0. The first argument is not read; the
// servers are the recorded ones ("UrlEngine", "URL").
int WINAPI NqIsExistUpdate(const char* ignored, const char* installDir);

}  // extern "C"

using NqHTTPDownloadFn = int(WINAPI*)(const char*, const char*, int);
using NqHTTPCopyDownFn = int(WINAPI*)(const char*, const char*, int);
using NqIsExistUpdateFn = int(WINAPI*)(const char*, const char*);
