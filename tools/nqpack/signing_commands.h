// nqpack's commands that sign: keygen, resign, rotate-root, and the signing
// step of publish --keys. One implementation per build: the Linux build
// signs through OpenSSL; the Windows build has no signing library, and
// each of these fails there with a message that says so.
#pragma once
#include <string>

#include "nqpack_options.h"
#include "publish_tree.h"

namespace nqpack {

// Each prints what it did and returns the exit status (0 or 1).
int RunKeygen(const Options& options);
int RunResign(const Options& options);
int RunRotateRoot(const Options& options);

// For publish --keys: loads the keys and sets publish->completeTree to the
// step that signs the staged tree. False with `error` when the keys cannot
// be read (or this build cannot sign).
bool PrepareSignedPublish(const Options& options, PublishOptions* publish, std::string* error);

}  // namespace nqpack
