#include "needs_update.h"

#include <cstdio>

#include "debug_output.h"
#include "file_system.h"

namespace tess::engine {

bool InstalledFileDiffers(const PackerFunctionTable& packer, const std::string& path,
                          const std::string& expectedCrc) {
  // The CRC first: for the thousands of current files of a no-op update an
  // existence test beside it is one more file-system call each. A file that
  // cannot be read gives FFFFFFFF, which only then needs telling apart from
  // a file whose CRC it is.
  const unsigned value = static_cast<unsigned>(packer.NqMakeCRC32(path.c_str()));
  char crc[16] = {};
  std::snprintf(crc, sizeof(crc), "%08X", value);
  // Byte for byte: lower-case digits in the manifest never match.
  if (expectedCrc != crc) return true;
  return value == 0xFFFFFFFFu && !FileExists(path);
}

void WriteSkippedLine(const std::string& text, const char* why) {
  tess::DebugLine("[QTESS] skipped manifest line \"" + text + "\": " + why);
}

}  // namespace tess::engine
