/*
 * Decides whether a delegated role covers a target path. PathPatternMatches splits pattern and
 * path at each '/' and hands each pair of segments to SegmentMatches, which handles '*', '?' and
 * bracket sets through SetMatches. DelegationCovers uses a role's patterns when it has them, and
 * otherwise compares hash prefixes.
 */
#include "path_pattern.h"

#include <string_view>

namespace tess::tuf {
namespace {

// "[...]" at pattern[at] against c; `next` is set past the closing ']'.
// False in `well_formed` when there is no closing ']' (the '[' is then
// taken as itself).
bool SetMatches(std::string_view pattern, std::size_t at, char c, std::size_t& next, bool& well_formed) {
  std::size_t i = at + 1;
  bool negate = false;
  if (i < pattern.size() && pattern[i] == '!') {
    negate = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  // The first character after '[' or "[!" counts as a member even when it is ']', so "[]a]"
  // matches ']' or 'a'.
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    // A range needs a character after '-' that is not ']', so "[a-]" holds 'a' and '-'; "[a-c]"
    // against 'b' matches since 'a' <= 'b' <= 'c'.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      if (pattern[i] <= c && c <= pattern[i + 2]) found = true;
      i += 3;
    } else {
      if (pattern[i] == c) found = true;
      ++i;
    }
  }
  // Running out of pattern means no closing ']': `i` equals the size.
  well_formed = i < pattern.size();
  next = i + 1;
  return found != negate;
}

bool SegmentMatches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtracking point for the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, star_t = 0;
  while (t < text.size()) {
    bool advanced = false;
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        star = p++;
        star_t = t;
        continue;
      }
      if (pc == '?') {
        ++p, ++t;
        advanced = true;
      } else if (pc == '[') {
        std::size_t next = 0;
        bool well_formed = false;
        const bool matched = SetMatches(pattern, p, text[t], next, well_formed);
        // A '[' without its ']' matches only a literal '['.
        if (!well_formed) {
          if (text[t] == '[') ++p, ++t, advanced = true;
        } else if (matched) {
          p = next, ++t;
          advanced = true;
        }
      } else if (pc == text[t]) {
        ++p, ++t;
        advanced = true;
      }
    }
    if (advanced) continue;
    if (star == std::string_view::npos) return false;
    // Backtrack: the last '*' swallows one more character. "a*c" against "abc": after '*', 'c'
    // fails on 'b', so t moves to 2 and 'c' matches.
    p = star + 1;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool PathPatternMatches(const std::string& pattern, const std::string& path) {
  std::string_view p = pattern, t = path;
  for (;;) {
    const auto ps = p.find('/'), ts = t.find('/');
    if (!SegmentMatches(p.substr(0, ps), t.substr(0, ts))) return false;
    if (ps == std::string_view::npos || ts == std::string_view::npos) {
      return ps == std::string_view::npos && ts == std::string_view::npos;
    }
    p.remove_prefix(ps + 1);
    t.remove_prefix(ts + 1);
  }
}

bool DelegationCovers(const DelegatedRole& role, const std::string& path, const SignatureCheck& crypto) {
  // Patterns take precedence over hash prefixes; a role with neither covers nothing.
  if (role.paths) {
    for (const auto& pattern : *role.paths) {
      if (PathPatternMatches(pattern, path)) return true;
    }
    return false;
  }
  if (role.path_hash_prefixes) {
    const std::string digest = Sha256Hex(path, crypto);
    for (const auto& prefix : *role.path_hash_prefixes) {
      // The digest is lower-case hex and the comparison is exact, so a prefix with upper-case
      // digits never matches.
      if (digest.compare(0, prefix.size(), prefix) == 0) return true;
    }
  }
  return false;
}

}  // namespace tess::tuf
