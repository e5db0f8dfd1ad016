/*
 * Copies the screen pixels under a window's rectangle, frame included, into a 24-bit DIB section
 * and writes them out as a BMP file: file header, info header, then rows. Because the copy comes
 * from the screen, anything covering the window is captured as well.
 */
#include "window_picture.h"

#include <fstream>
#include <vector>

namespace tess_pagehost {

bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Source coordinates are screen coordinates, so the window's own rectangle is used directly.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // Flushes pending GDI work so the bits are complete before they are read through `bits`.
    GdiFlush();
    SelectObject(memory, old);
    // Rows are padded to a multiple of 4 bytes. For a width of 146: 438 + 3 = 441, masked down to
    // 440, so a height of 100 gives 44000 image bytes.
    const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD image_bytes = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // 14 + 40 = 54 bytes; a 24-bit image has no colour table between the headers and the pixels.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + image_bytes;
    info.bmiHeader.biSizeImage = image_bytes;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), image_bytes);
    // The stream's state after all three writes decides the result, and a file that failed to open
    // leaves it false.
    saved = static_cast<bool>(out);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace tess_pagehost
