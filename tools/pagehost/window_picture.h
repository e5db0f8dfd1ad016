// A picture of a window as it is on the screen, saved as a 24-bit BMP file:
// what the page host's --snapshot options write for the documentation.
#pragma once
#include <windows.h>

#include <string>

namespace tess_pagehost {

// Copies the screen inside the window's rectangle (frame included) into a
// file at `path`. The window must be shown and painted. False when the window
// has no area or the file cannot be written.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace tess_pagehost
