#include "needs_update.h"

#include <cstdio>

#include "debug_output.h"
#include "file_system.h"

namespace tess::engine {

bool InstalledFileDiffers(const PackerFunctionTable& packer, const std::string& path,
                          const std::string& expectedCrc) {
  if (!FileExists(path)) return true;
  char crc[16] = {};
  std::snprintf(crc, sizeof(crc), "%08X", static_cast<unsigned>(packer.NqMakeCRC32(path.c_str())));
  // Byte for byte: lower-case digits in the manifest never match.
  return expectedCrc != crc;
}

void WriteSkippedLine(const std::string& text, const char* why) {
  tess::DebugLine("[QTESS] skipped manifest line \"" + text + "\": " + why);
}

}  // namespace tess::engine
