// Unpacking a zip archive file into a folder with the Windows file API; what
// `unzip` (tsexpand.h) does, and with the same results.
#pragma once

namespace tsexpand {

// Checks the whole archive (zip_reader.h), writes every file beside its target
// under a new temporary name, checks it, and only when all are written moves
// each into its target's place. Returns an UnzipResult.
int ExtractArchiveToFolder(const char* archive, const char* destination);

}  // namespace tsexpand
