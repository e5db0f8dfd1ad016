// The export of Tsexpand.dll. No exception leaves it.
#include "tsexpand.h"

#include "folder_extraction.h"

extern "C" int TSEXPAND_CALL unzip(const char* archive, const char* destination) {
  try {
    return tsexpand::ExtractArchiveToFolder(archive, destination);
  } catch (...) {
    // Out of memory while reading names or staging; the staging owners have
    // already removed what this call made.
    return UNZIP_INTERNAL_ERROR;
  }
}
