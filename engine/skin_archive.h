// Skin archives: a planned file named "skin.zip" or "tsskin.zip" (in any case)
// is expanded, once placed, into the install folder by the unzip plug-in,
// but only when every entry lies inside its own skin folder and the entries
// expand to no more than SkinArchiveExpansionBound (skin_archive_check.h).
#pragma once
#include <string>

#include "plugin_binding.h"

namespace tess::engine {

// Checks the archive at `archive` for the skin folder `skinFolder` and, when
// it passes, makes "<installDir>\<skinFolder>" and has the unzip plug-in
// (plugin_binding.h) expand the archive into `installDir`. An archive that
// does not pass is refused whole, with nothing written, and the debug line
//   [QTESS] skin archive refused: <archive> (<why>[: <entry>])
// 1 when the plug-in's `unzip` returned 0, else 0 (refused, no plug-in, no
// `unzip` export, or the plug-in failed). The plug-in is unloaded again and
// the current folder restored.
int ExpandSkinArchive(const LibraryPlaces& places, const std::string& archive, const std::string& skinFolder,
                      const std::string& installDir);

}  // namespace tess::engine
