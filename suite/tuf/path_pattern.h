// Which target paths a delegation covers. No Windows API.
#pragma once
#include <string>
#include <vector>

#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

// A shell-style pattern against a target path, one '/'-separated segment
// at a time (both must have as many segments): '*' matches any run of
// characters within a segment, '?' one character, "[abc]", "[a-z]" and
// "[!abc]" one character of (or not of) a set; anything else itself.
bool PathPatternMatches(const std::string& pattern, const std::string& path);

// Whether `role` covers `path`: one of its patterns matches it, or the hex
// SHA-256 of the path starts with one of its prefixes.
bool DelegationCovers(const DelegatedRole& role, const std::string& path, const SignatureCheck& crypto);

}  // namespace tess::tuf
