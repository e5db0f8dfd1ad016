#include "ansi_text.h"

#include <windows.h>

namespace tess {

std::string UpperCase(std::string text) {
  // CharUpperBuffA maps through the ANSI code page, so double-byte characters
  // are upper-cased as whole characters and never split.
  if (!text.empty()) CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace tess
