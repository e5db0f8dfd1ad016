// The publisher's key folder, read so that no other user can have put or
// changed what is signed with: the folder is opened once, and each file in it
// is opened once by name relative to that open folder, never through a
// symbolic link, and judged and read through the same descriptor (no check
// of a path followed by a second open that could reach another file).
//
// Refused, each with a message naming the path and the fix:
//   - a folder, roles.json or public key file that the group or others may
//     write (chmod go-w);
//   - a private key that the group or others may read or write (chmod 600);
//   - anything owned by a user other than the one running nqpack or root;
//   - a key file that is a symbolic link, a folder or any other non-regular
//     file, or a name that is not a plain file name in the folder.
// POSIX only: the Windows build of nqpack does not sign and never reads keys.
#pragma once
#include <cstddef>
#include <string>

namespace nqpack {

enum class KeyFileKind {
  kShared,   // roles.json and ".pub.json" files: others may read, only the owner writes
  kPrivate,  // ".key" files: only the owner reads or writes
};

class KeyFolder {
 public:
  KeyFolder() = default;
  ~KeyFolder();
  KeyFolder(const KeyFolder&) = delete;
  KeyFolder& operator=(const KeyFolder&) = delete;

  // Opens `dir` and checks its owner and mode. False with `error`.
  bool Open(const std::string& dir, std::string* error);

  // The path of `name` in the folder, as messages give it.
  std::string PathOf(const std::string& name) const;

  // Reads the file `name` of the open folder, of at most `maxBytes`, after
  // the checks its kind asks for. False with `error` naming the file; the
  // message never quotes the file's contents.
  bool Read(const std::string& name, KeyFileKind kind, std::size_t maxBytes, std::string* bytes,
            std::string* error) const;

 private:
  std::string dir_;
  int fd_ = -1;
};

}  // namespace nqpack
