// One section of an INI-style file of the engine (the manifest, the product
// configuration), read whole the way the engine has always read it.
#pragma once
#include <string>
#include <vector>

namespace tess::engine {

// The lines of section [`section`] of `file`, in file order, as
// GetPrivateProfileSectionA gives them in a buffer of 32767 characters (a
// longer section is cut there). Empty when the file or section is missing.
std::vector<std::string> ReadSectionLines(const std::string& file, const char* section);

}  // namespace tess::engine
