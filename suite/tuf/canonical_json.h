// JSON as the signed metadata is read and as its signatures cover it. The
// canonical form is the one byte string that a signature is made over: object
// members sorted by their names' bytes, no whitespace, integers only, and in
// strings only '"' and '\' escaped (every other byte, a control character
// included, stands as it is). No Windows API: builds and runs natively.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tess::tuf {

// Deeper nesting than any metadata needs is refused when reading.
constexpr int kMaxJsonDepth = 32;

// Reads a JSON document strictly: valid UTF-8, one value with nothing after
// it, no member name twice in one object, at most kMaxJsonDepth levels. On
// failure returns false with `reason` saying why.
bool ReadJson(std::string_view text, nlohmann::json& value, std::string& reason);

// The canonical form of `value`. False (with `reason`) when the value holds a
// number that is not an integer, which the canonical form cannot carry.
bool CanonicalJson(const nlohmann::json& value, std::string& out, std::string& reason);

}  // namespace tess::tuf
