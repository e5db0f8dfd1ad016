// Skin archives: a planned file named "skin.zip" or "tsskin.zip" (in any case)
// is unpacked, once placed, into the install folder by the unzip plug-in.
#pragma once
#include <string>

class CDownEngineApp;

// The folder a skin archive of this target name needs ("skin" for SKIN.ZIP,
// "tsskin" for TSSKIN.ZIP, compared without regard to case), or "" when the
// name is no skin archive's.
std::string SkinFolderName(const std::string& targetName);

// Unpacks `archive` into `installDir` with the unzip plug-in (plugin_binding.h):
// 1 when the plug-in's `unzip` returned 0, else 0 (no plug-in, no `unzip`
// export, or the plug-in failed). The plug-in is unloaded again and the
// current folder restored.
int UnpackSkinArchive(const CDownEngineApp& app, const std::string& archive, const std::string& installDir);
