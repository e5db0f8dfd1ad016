/*
 * Reads the system's Program Files folder from the per-machine CurrentVersion key through RegText,
 * within the caller's byte limit.
 */
#include "program_files.h"

#include <windows.h>

#include "registry_text.h"
#include "suite_registry.h"

namespace tess {

std::string ReadProgramFilesDir(unsigned max_bytes) {
  return RegText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, kProgramFilesDirValue, max_bytes);
}

}  // namespace tess
