#include "key_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <utility>

namespace nqpack {
namespace {

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The owner must be the user running nqpack or root: any other owner may
// change the file's mode and contents whatever the mode says now.
bool OwnedByUsOrRoot(const struct stat& info, const std::string& path, std::string* error) {
  const uid_t us = geteuid();
  if (info.st_uid == us || info.st_uid == 0) return true;
  *error = path + ": owned by user " + std::to_string(info.st_uid) + ", not by the user running nqpack (" +
           std::to_string(us) + ") or root; chown " + std::to_string(us) + " " + path;
  return false;
}

// The checks of key_folder.h on the open file `fd`, then its bytes.
bool JudgeAndRead(int fd, const std::string& path, KeyFileKind kind, std::size_t maxBytes, std::string* bytes,
                  std::string* error) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + (S_ISDIR(info.st_mode) ? ": a folder, not a key file" : ": not a regular file, not a key file");
    return false;
  }
  if (!OwnedByUsOrRoot(info, path, error)) return false;
  if (kind == KeyFileKind::kPrivate && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *error = path + ": a private key that other users can read or write (mode " + Octal(info.st_mode) +
             "); make it mode 0600: chmod 600 " + path;
    return false;
  }
  if (kind == KeyFileKind::kShared && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    *error = path + ": a key file that other users can write (mode " + Octal(info.st_mode) +
             "): they could change which keys are trusted; chmod go-w " + path;
    return false;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    *error = path + ": larger than a key file can be";
    return false;
  }
  // Read to the end of the file as it is now, never more than the bound
  // (the file may have grown since fstat).
  std::string text(maxBytes + 1, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = read(fd, &text[done], text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fill(text.begin(), text.end(), '\0');
      *error = path + ": cannot read: " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > maxBytes) {
    std::fill(text.begin(), text.end(), '\0');
    *error = path + ": larger than a key file can be";
    return false;
  }
  text.resize(done);
  *bytes = std::move(text);
  return true;
}

}  // namespace

KeyFolder::~KeyFolder() {
  if (fd_ >= 0) close(fd_);
}

bool KeyFolder::Open(const std::string& dir, std::string* error) {
  dir_ = dir;
  // The folder named on the command line may itself be reached through a
  // link; what counts is the folder it leads to, judged below.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = dir + ": cannot open the key folder: " + std::strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = dir + ": cannot read the key folder: " + std::strerror(errno);
  } else if (OwnedByUsOrRoot(info, dir, error)) {
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
      fd_ = fd;
      return true;
    }
    *error = dir + ": a key folder that other users can write (mode " + Octal(info.st_mode) +
             "): they could replace its keys; chmod go-w " + dir;
  }
  close(fd);
  return false;
}

std::string KeyFolder::PathOf(const std::string& name) const {
  return dir_.empty() || dir_.back() == '/' ? dir_ + name : dir_ + "/" + name;
}

bool KeyFolder::Read(const std::string& name, KeyFileKind kind, std::size_t maxBytes, std::string* bytes,
                     std::string* error) const {
  const std::string path = PathOf(name);
  // A plain name: a '/' would let folders on the way (links among them) lead
  // anywhere, however the last part is opened.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    *error = path + ": a key file must be named by its plain file name in the key folder";
    return false;
  }
  // O_NOFOLLOW: a link is refused, never followed. O_NONBLOCK: opening a
  // FIFO placed under a key's name returns at once instead of waiting for a
  // writer; it is then refused as not a regular file.
  const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) {
      *error = path + ": a symbolic link; a key file must be the file itself (replace the link with a copy of "
                      "what it names)";
    } else {
      *error = path + ": cannot read: " + std::strerror(errno);
    }
    return false;
  }
  const bool ok = JudgeAndRead(fd, path, kind, maxBytes, bytes, error);
  close(fd);
  return ok;
}

}  // namespace nqpack
