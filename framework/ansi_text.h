// Text operations on narrow strings in the system (ANSI) code page.
#pragma once
#include <string>

namespace tess {

// Upper-cased copy, aware of the code page's multi-byte characters (lead and
// trail bytes stay together); the length does not change.
std::string UpperCase(std::string text);

}  // namespace tess
