/*
 * Maps role names to files of one folder and reads or replaces those files whole. LocalFileName
 * and RoleFileName build the names on top of tess::tuf::EncodedName. ReplaceFile writes path +
 * ".new" and moves it over the target with MoveOver. Every DirectoryStore method reaches its file
 * through PathOf.
 */
#include "directory_store.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "move_over.h"
#include "path_rules.h"
#include "tuf_client.h"

namespace tess::tuftool {

namespace {

std::string Hex(unsigned char c) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Gives "%" and two upper-case hex digits; for example, '.' gives "%2E" and 'C' gives "%43".
  return {'%', kDigits[c >> 4], kDigits[c & 15]};
}

}  // namespace

std::string LocalFileName(const std::string& text) {
  std::string name = tess::tuf::EncodedName(text);
  // Only the first byte is escaped, so "con" becomes "%63on".
  if (tess::IsWindowsDeviceName(name)) name = Hex(static_cast<unsigned char>(name[0])) + name.substr(1);
  // For example, "a." becomes "a%2E".
  if (!name.empty() && name.back() == '.') name = name.substr(0, name.size() - 1) + Hex('.');
  return name;
}

std::string RoleFileName(const std::string& role) {
  const std::string name = LocalFileName(role);
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%') {
      // An escape is copied as three bytes so its upper-case hex digits are not escaped again. For
      // example, "Team" gives "%54eam".
      out.append(name, i, 3);  // an escape already: '%' and two hex digits
      i += 2;
    } else if (name[i] >= 'A' && name[i] <= 'Z') {
      out += Hex(static_cast<unsigned char>(name[i]));
    } else {
      out += name[i];
    }
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  // Only bad() counts as failure, because reading to the end sets the other flags. An empty file
  // gives "".
  if (in.bad()) return std::nullopt;
  return content.str();
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  // The copy sits beside the target, so the move stays within the folder. A leftover ".new" is
  // truncated.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      // A failed write removes the partial copy, and the old file stays as it was.
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (!MoveOver(temporary, path)) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string DirectoryStore::PathOf(const std::string& role) const {
  return folder_ + "/" + RoleFileName(role) + ".json";
}

std::optional<std::string> DirectoryStore::Load(const std::string& role) { return ReadWholeFile(PathOf(role)); }

bool DirectoryStore::Save(const std::string& role, std::string_view bytes) { return ReplaceFile(PathOf(role), bytes); }

// The result is ignored, so removing a role that has no file is not an error.
void DirectoryStore::Remove(const std::string& role) { std::remove(PathOf(role).c_str()); }

}  // namespace tess::tuftool
