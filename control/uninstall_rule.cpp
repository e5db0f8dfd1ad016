/*
 * Compares the recorded install folder with the computed one, after an absolute-path check,
 * ignoring ASCII case and one trailing backslash.
 */
#include "uninstall_rule.h"

#include "launch_rules.h"
#include "path_rules.h"

namespace tess::control {

namespace {

std::string WithoutTrailingBackslash(std::string path) {
  // Strips one backslash only, so "C:\Suite\\" and "C:\Suite" still differ.
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool UninstallTargetMatches(const std::string& recorded, const std::string& computed) {
  if (!tess::IsAbsoluteWindowsPath(computed)) return false;
  return tess::UpperAscii(WithoutTrailingBackslash(recorded)) == tess::UpperAscii(WithoutTrailingBackslash(computed));
}

}  // namespace tess::control
