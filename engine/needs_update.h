// The needs-update test: whether the installed copy of a planned file must be
// replaced (it is missing, or the "%08X" text of its CRC-32 differs from the
// line's expected CRC, byte for byte), and the debug line for a line the
// engine does not take.
#pragma once
#include <string>

#include "plugin_binding.h"

namespace tess::engine {

// True when the file at `path` is missing or the "%08X" text of its CRC-32
// differs from `expectedCrc`, byte for byte (lower-case digits never match).
// The package library must be loaded. Engine files are judged by it too.
bool InstalledFileDiffers(const PackerFunctionTable& packer, const std::string& path,
                          const std::string& expectedCrc);

// Writes the debug line that reports a manifest line the engine does not take:
//   [QTESS] skipped manifest line "<text>": <why>
void WriteSkippedLine(const std::string& text, const char* why);

}  // namespace tess::engine
