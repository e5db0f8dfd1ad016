// The names that the suite's programs append to a base URL as they are:
// packages, server folders' segments, the product configuration. No Windows
// API: builds and runs natively.
#pragma once
#include <string>

namespace tess {

// True for a name whose every character stands for itself in a URL path:
// letters, digits and - . _ ~ ! $ & ' ( ) + @ (printable ASCII only). A "%"
// would be decoded by the server ("%2e%2e%2f" is "../"), "#" and "?" end the
// path, and a space, "/" or "\" ask for another file; such names, and the
// empty name, are refused.
bool IsUrlSafeName(const std::string& name);

}  // namespace tess
