// The system's conversion of an internationalised host name to the ASCII
// ("xn--") form that DNS and the origin check use.
#pragma once
#include <string>

namespace tess::control {

// The ASCII form of `host` (IdnToAscii; the caller checks that it holds only
// letters, digits, "-" and "."). False when the system cannot convert it, or when
// the host is not in the spelling a browser reports for that ASCII form: a
// host that the conversion would respell (fullwidth letters, an ideographic
// full stop, upper-case letters outside ASCII, characters it drops) is
// refused rather than compared as the name it imitates.
bool SystemAsciiHost(const std::wstring& host, std::string* ascii);

}  // namespace tess::control
