// Entry names and where an unpacked entry goes. Never includes <windows.h>.
#pragma once
#include <string>

namespace nqbundle {

// The characters after the last folder separator of a path on this host (the
// whole path when it has none).
std::string BaseName(const std::string& path);

// A stored name that can be joined to a folder and names a file inside it:
// not empty; free of "\", "/" and ":" (so neither absolute, nor a drive, nor
// a path, nor a stream name); not ending in a dot or a space (so neither "."
// nor ".."); and not a DOS device name (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9 and the same with a superscript digit, CONIN$, CONOUT$) in any case, alone or before an extension.
bool IsSafeEntryName(const std::string& name);

// The output file of an unpack. `destination` null or "": the package's folder
// (everything up to its last separator) plus the stored name, or the stored
// name alone when the package path has no separator. A destination ending with
// a separator: that folder plus the stored name. Anything else: the
// destination itself. False when the stored name would be used and is not safe.
bool ResolveOutputPath(const std::string& package, const char* destination,
                       const std::string& stored_name, std::string* output);

}  // namespace nqbundle
