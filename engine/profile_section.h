// One section of an INI-style file of the engine (the manifest, the product
// configuration), read whole however long it is, up to a bound.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tess::engine {

// The longest section the engine reads, in characters with the zero after
// each line and the empty line that ends the section: 64 MiB, about 800,000
// manifest lines. A longer section is refused, never read in part.
constexpr size_t kMaxSectionChars = size_t{64} << 20;

// Fills `lines` with the lines of section [`section`] of `file`, in file order,
// as GetPrivateProfileSectionA gives them, and returns true; a missing file or
// section has no lines. A section longer than kMaxSectionChars leaves `lines`
// empty, writes the debug line
//   [QTESS] section [<section>] of <file> is longer than 67108864 characters
// and returns false.
bool ReadSectionLines(const std::string& file, const char* section, std::vector<std::string>* lines);

}  // namespace tess::engine
