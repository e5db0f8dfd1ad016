/*
 * Maps a language identifier by masking it to its primary language; for example, 0x0407 gives
 * "German".
 */
#include "language_names.h"

std::string MessageLanguageName(unsigned languageId) {
  switch (languageId & 0x3FF) {
    case 0x04: return "Chinese";
    case 0x07: return "German";
    case 0x0A: return "Spanish";
    case 0x11: return "Japanese";
    case 0x12: return "Korean";
    case 0x16: return "Portuguese";
    default: return "English";
  }
}
